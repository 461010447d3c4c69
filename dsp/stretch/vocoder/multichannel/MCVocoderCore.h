#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/vocoder/IncoherentSumLevel.h"
#include "dsp/stretch/vocoder/edges/V3OffsetContinuation.h"
#include "dsp/stretch/vocoder/edges/V3StartAlignment.h"

/** The signal core of the multichannel phase vocoder: changes the duration of its internal
    channels by r = Hs / Ha (its owner resamples the result for pitch).

    The synthesis hop Hs is a mean, in general not a whole number of samples: each frame emits
    the floor or the ceiling of it, chosen by error diffusion, so that the hops emitted since the
    reset add up to the mean times the frames within half a sample. The ratio realised over any
    stretch of frames is then the one asked for, not the one of a rounded hop (a rounded hop of
    51 samples for a mean of 51.2 would detune the output by 27 cents). The phases of a frame
    advance by the hop actually emitted since the frame before. The choice depends on nothing but
    the frames run, so it is deterministic.

    A frame is cut into steps, five per channel, run in order: 0 takes one analysis hop into the
    history and analyses the zero-phase windowed frame, 1 measures phases and magnitudes, 2 picks
    the peaks with their regions of influence, 3 synthesises the phases, 4 overlap-adds one
    synthesis hop of output. Channel 0 is the analysis channel: its peaks, regions and transient
    flags govern every channel, and every other channel is synthesised with channel 0's phase
    rotations (so phases stay locked across channels and the image survives). A region whose
    spectrum changes by more than its own energy is a transient and its peak takes its analysis
    phase again (a phase reset) instead of the propagated one. A sound that ends in digital
    silence keeps its level up to its stretched end and stops there (V3OffsetContinuation); a
    sound that comes out of silence, or a hit out of a quiet decay, starts at its stretched
    position, without early copies of it in the frames ahead; so does a hit that steps over a
    louder decay, which plays on up to it (V3SilentLeadIn).

    Over a sound's start out of digital silence, the frames that hold it (compressed every one,
    stretched those that hold it at or after their centre) play its opening at the input's pace
    from where the stretch puts it, in phase, and nothing plays ahead of it; stretched, the frames
    after them play their late copies of it faded in, with phases carried on rather than reset.
    The overlap-add is normalised by the window products of the frames that sound at each output
    sample (V3StartAlignment).

    Frames that carry on a sound without adding up in phase (stretched noise) are brought to the
    level the sound had (IncoherentSumLevel). A frame holds a hit where its transient regions hold
    most of its energy and it is louder than the frame it was compared with; over the frames whose
    input still holds that hit the level keeps the gain the sound had before it (their sum reads
    the hit's smeared copies, not how the decay after it adds up). The stream's first frames and
    frames at ratio 1, which add up in phase by construction, stand alone.

    init allocates every array; nothing else does. No locks: the owner serialises calls. */
class MCVocoderCore
{
public:
    static constexpr int stepsPerChannel = 5;
    /** Priming steps are -1 - channel, down to this one. */
    static constexpr int lowestPrimingStep = -511;

    MCVocoderCore() = default;

    MCVocoderCore (const MCVocoderCore&) = delete;
    MCVocoderCore& operator= (const MCVocoderCore&) = delete;

    /** Allocates every array and the FFT for frames of n points (a power of two, 2048 .. 32768)
        and `channels` internal channels, then reconfigures for the hops. DspStatus::ok, or
        DspStatus::outOfMemory when the FFT object could not be made. Throws DspBadAlloc when
        memory is exhausted. */
    int init (int n, int analysisHop, double meanSynthesisHop, int channels);

    /** Back to the start of a stream: every array zero, frame count 0, ratio in use 1, no hop
        error carried, all bins analysed. The hops and window stay. */
    void reset();

    /** New hops: the analysis hop and the mean synthesis hop (ratio = mean / Ha). The window and
        the bin phase advances are rebuilt for a new analysis hop, the bound of the overlap-add's
        gains for a new nearest whole synthesis hop; the frames already in the overlap-add keep
        the weight they added to its normalisation. The hop error carried so far stays, so the
        realised duration runs on without a jump. The ratio reaches the transient test of the next
        frame. */
    void reconfigure (int n, int analysisHop, double meanSynthesisHop);

    /** One step: index = 5 channel + phase, or -1 - channel for the priming step of that channel
        (one hop into the history, no analysis). in: Ha frames per channel (read by phase 0);
        out: the frame's Hs frames per channel (written by phase 4); step 0 chooses that hop.
        Returns the hop of the frame. Never allocates. */
    int step (float* const* in, float* const* out, int index);

    /** The hop the next frame will emit (the floor or the ceiling of the mean). */
    int nextSynthesisHop() const noexcept;
    /** The hops the next `frames` frames will emit, added up. */
    int upcomingSynthesisHops (int frames) const noexcept;
    /** The hop of the frame run last (before the first frame: the nearest whole mean). */
    int getSynthesisHop() const noexcept { return synthesisHop; }
    double getMeanSynthesisHop() const noexcept { return meanSynthesisHop; }

    /** Bins analysed and synthesised (the band limit), clamped to 1 .. n/2. */
    void setBinCount (int bins) noexcept;
    int getBinCount() const noexcept { return binCount; }

    int getFrameCount() const noexcept { return frameCount; }
    int getPeakCount() const noexcept { return peakCount; }
    const int* getPeaks() const noexcept { return peakBins[0]; }
    const float* getWindow() const noexcept { return window[0]; }
    float getRatioInUse() const noexcept { return ratioInUse; }

private:
    void prime (int channel, const float* in);
    void analyse (int channel, const float* in);
    void measurePhases();
    void findPeaks();
    void detectTransients();
    void synthesisePeakPhases();
    void synthesiseBins (int channel);
    void overlapAdd (int channel, float* out);

    // S = n/2 bins; c = channels. Channel 0's per-bin data lives in the single-row buffers.
    CTBuffer<float> spectrum; // c x (F + 1), packed, scaled by 2/F
    CTBuffer<float> outputSpectrum; // 1 x (F + 1)
    CTBuffer<float> history; // c x n: the last n input samples
    CTBuffer<float> overlap; // c x n: synthesis accumulator
    CTBuffer<float> previousPhase; // 1 x (S + 1)
    CTBuffer<float> synthesisPhase; // 1 x (S + 1)
    CTBuffer<float> magnitudes; // 3 x (S + 1): current, previous, second-previous (rotated)
    CTBuffer<float> phase; // 1 x (S + 1)
    CTBuffer<float> advance; // 1 x (S + 1)
    CTBuffer<float> binPhaseAdvance; // 1 x (S + 1)
    CTBuffer<float> rotation; // 3 x (S + 1): per peak bin, rotation, cosine, sine
    CTBuffer<float> peakScratch; // 4 x (S + 1): per peak, new phase, rotation, sine, cosine
    CTBuffer<float> transientFlags; // 1 x S, per peak
    CTBuffer<float> window; // 1 x n
    CTBuffer<float> work; // 1 x F
    CTBuffer<int> regionMap; // 1 x S
    CTBuffer<int> peakBins; // 1 x S
    CTBuffer<int> candidates; // 1 x S
    CFFT fft;
    V3OffsetContinuation offsetContinuation;
    V3StartAlignment startAlignment;
    IncoherentSumLevel incoherentLevel;

    int frameLength = 0;
    int halfFrame = 0;
    int synthesisHop = 0; // the hop of the frame in progress or run last
    int previousHop = 0; // the hop emitted by the frame before it: its distance to this frame
    double meanSynthesisHop = 0.0;
    double hopError = 0.0; // mean x frames - hops emitted, in [-0.5, 0.5)
    int analysisHop = 0;
    int normalisationHop = 0;
    int binCount = 0;
    int fftSize = 0;
    int channels = 0;
    int frameCount = 0;
    int peakCount = 0;
    int hitFramesLeft = 0; // frames whose input still holds the last hit found
    int currentMagnitude = 0; // row of `magnitudes` holding the current frame
    float ratioInUse = 1.0f;
    float pendingRatio = 1.0f;
};
