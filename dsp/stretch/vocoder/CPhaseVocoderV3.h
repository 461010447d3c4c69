#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/common/CScopedPtr.h"
#include "dsp/stretch/vocoder/IncoherentSumLevel.h"
#include "dsp/stretch/vocoder/PhaseVocoderV3Windows.h"
#include "dsp/stretch/vocoder/RunningOlaNormaliser.h"
#include "dsp/stretch/vocoder/V3SideInputPath.h"
#include "dsp/stretch/vocoder/V3StagedVocoder.h"
#include "dsp/stretch/vocoder/edges/V3OffsetContinuation.h"
#include "dsp/stretch/vocoder/edges/V3StartLevel.h"
#include "dsp/stretch/vocoder/transients/HrbTransientState.h"
#include "dsp/stretch/vocoder/transients/V3HeldRegions.h"
#include "dsp/stretch/vocoder/transients/V3TransientClassifier.h"

#include <algorithm>

/** The phase vocoder of the efficient V3 core: changes the duration of a multichannel signal by
    the ratio r = Hs / Ha that its owner chooses (the owner resamples the result for pitch).

    It is stepped in stages, one stage of one channel per call, so that the owner can spread a
    frame over several audio blocks: stage 0 takes one hop of input and analyses the frame, 1
    measures phases and magnitudes, 2 picks the peaks (channel 0 only), 3 synthesises the phases,
    4 overlap-adds one hop of output. Phases are locked to peaks with regions of influence found
    on channel 0, and every channel is synthesised with channel 0's phase rotations, so the stereo
    image survives. Each region runs a transient state machine (steady, hold, onset, protect) that
    resets phases at onsets and moves them to their stretched time; the side path can replace high
    bins by an unstretched side input. At ratio 1 after a reset the analysed spectra pass through
    unchanged (perfect reconstruction, latency N/2). A sound that ends in digital silence keeps
    its level up to its stretched end and stops there (V3OffsetContinuation); one that rises out
    of digital silence keeps its level from its stretched start on, and what the frames smear
    farther than they place anything (a decay into the quiet after it) is held to the input's
    level there (V3StartLevel). Where the frames
    cut a sound they hold (a released transient, the frames before a spliced hit) the cut fades
    along a raised cosine that ends flat: no cut bends the waveform more sharply than the sound
    around it, so none is heard as a click. Frames that carry on a sound without adding up in
    phase (stretched noise) are brought to the level the sound had (IncoherentSumLevel). A held
    region below about 170 Hz (a kick's tail, a bass note) turns at the frequency its peak had in
    the last steady frame, so that a low sound keeps its level up to the hit that follows it.

    init and reset allocate nothing after init; step never allocates. No locks: the owner
    serialises calls. */
class CPhaseVocoderV3 : public V3StagedVocoder
{
public:
    static constexpr int magnitudeHistoryLength = 32;
    static constexpr int stagesPerChannel = 5;
    static constexpr int primingStage = 512;
    static constexpr int lowestPrimingStep = -511;
    /** The fade below a lowered upper bin spans F / upperTaperShare bins (2.8 kHz at any rate). */
    static constexpr int upperTaperShare = 16;

    CPhaseVocoderV3() = default;
    ~CPhaseVocoderV3() override = default;

    CPhaseVocoderV3 (const CPhaseVocoderV3&) = delete;
    CPhaseVocoderV3& operator= (const CPhaseVocoderV3&) = delete;

    /** Allocates every buffer and the FFT for frames of frameLength samples (a power of two) and
        `channels` channels. 0, or non-zero when the FFT object could not be made. Throws the DSP
        allocator's out-of-memory exception. */
    int init (int frameLength, int analysisHop, int synthesisHop, float ratio, int channels) override;

    /** Back to the start of a stream: pass-through on, hops 0, all signal state cleared. The owner
        calls reconfigure before stepping again. */
    void reset() override;

    /** New hops (and their ratio); nothing happens when both hops are unchanged. Rebuilds the
        windows as the ratio requires and restarts the running normalisation. The ratio reaches
        the phase propagation after the next frame's transient test. */
    void reconfigure (int frameLength, int analysisHop, int synthesisHop, float ratio) override;

    /** One stage of one channel: subStep = 5 * channel + stage, or -1 - channel for the priming
        pass of that channel (input only). in: Ha frames per channel (read at stage 0); sideIn:
        Hs frames per channel (read at stage 1; null for none); out: Hs frames per channel
        (written at stage 4). in and out may be the same arrays. Returns Hs. Never allocates. */
    int step (float* const* in, float* const* sideIn, float* const* out, int subStep) override;

    void setSideInputEnabled (int enabled) noexcept { sideInputEnabled = enabled != 0; }
    int getSideInputEnabled() const noexcept { return sideInputEnabled ? 1 : 0; }

    /** Transient release (off after construction; reset keeps it): at ratios other than 1, the
        frames after an onset no longer re-emit its transient where they still hold it (later
        when stretched, before the hit when compressed); each moves it to its stretched position
        when that lies inside the frame, and drops it otherwise. Stretched, the lowest bins keep
        it: below about 170 Hz it is a kick's body, which has to stretch. */
    void setTransientRelease (bool enabled) noexcept { transientRelease = enabled; }

    /** Transient mode: every bin is its own peak and the onset thresholds widen. Also ends
        pass-through. */
    void setTransientMode (int enabled) noexcept override;

    void setUpperBin (int bin) noexcept override;
    void setFinePitch (float factor) noexcept override { finePitch = factor; }
    void setRepeatCount (int count) noexcept override { repeatCount = std::max (count, 1); }
    int getUpperBin() const noexcept { return upperBin; }
    void setCrossoverBin (int bin) noexcept { crossoverBin = bin; }
    int getCrossoverBin() const noexcept { return crossoverBin; }

    /** A known transient `position` samples ahead of the next frame's centre; the reduced form is
        its offset from the nearest hop boundary, clamped at 0. */
    void setTransientPosition (int position) noexcept;
    int getTransientPosition() const noexcept { return transientPosition; }
    int getReducedTransientPosition() const noexcept { return reducedTransientPosition; }

    int getFftSize() const noexcept override { return fftSize; }
    int getAnalysisHop() const noexcept { return analysisHop; }
    int getSynthesisHop() const noexcept { return synthesisHop; }
    int getFrameCount() const noexcept { return frameCount; }
    int getPeakCount() const noexcept { return peakCount; }
    bool isPassThrough() const noexcept { return passThrough; }
    float getRatioInUse() const noexcept { return ratioInUse; }
    float getOnsetGain() const noexcept { return onsetGain; }
    const PhaseVocoderV3Windows& getWindows() const noexcept { return windows; }
    const V3SideInputPath& getSidePath() const noexcept { return sidePath; }
    /** The state of the region governing `bin` in the last synthesised frame. */
    HrbTransientState_t getPreviousState (int bin) const noexcept { return previousState[0][bin]; }
    const int* getPeaks() const noexcept { return intBuffers[0]; }
    int getShiftPosition() const noexcept { return shiftPosition; }

private:
    void pushInput (int channel, const float* in);
    void analyse (int channel);
    void measurePhases (int channel);
    void recordPrimingMagnitudes();
    void findPeaks();
    void synthesisePhases (int channel);
    void propagatePeakPhases();
    void updateRelease();
    /** The released transient: the frame's input from its lead before the loudest sample to
        releaseLength after it, faded in over the releaseFade samples before that span and out over
        its last releaseFade, both along a raised cosine. Wherever the frames put it back, it then
        starts and ends as smoothly as the rest of the frame around it. Cut off at its first sample,
        it started with a step where the input runs on into the hit (a legato note change, a
        strum over ringing strings): a click at each hit that the input does not have, and a
        broadband floor above 16 kHz. */
    void isolateTransient (int channel);
    void synthesiseBins (int channel, int shift);
    /** Channel 0 of an analysed frame: what its held regions play (V3HeldRegions); classifiedInput
        is the input the classifier read. */
    void chooseHeldContent (const float* classifiedInput);
    /** A held bin's phase one synthesis hop after `previous`, in [-pi, pi]: in the low block at the
        frequency its region's peak had in the last steady frame, above at the bin's own frequency.
        A low sound held up to a hit (a long kick's tail, a bass note) is a few steady partials,
        each spread over several bins. Turned at their own centre frequencies those bins move the
        held sound by a synthesis hop per frame, out of the frame's window: the second held frame
        was nearly silent, and the next crest of the low sound rose out of that gap as an early
        onset. Turned together at their partial's frequency they hold it where a steady frame does.
        Above the low block a held region is mostly the noise of a hat's or a snare's tail, and
        keeps its bins' own frequencies: turned at the frequencies measured there, that noise
        played on at its level up to the hit, and plucks and hits over it were found early. */
    float carriedPhase (int bin, float previous) const noexcept;
    /** Bins below about 170 Hz, where a kick's body and a bass note lie. */
    int lowBlock() const noexcept { return std::max (fftSize / 256, 1); }
    /** Below a lowered upper bin the last F / upperTaperShare bins (no more than were cut) fade
        out along a raised cosine, in the vocoder's spectrum and in the side input's mask. A sheer
        cut rang through the whole frame: each hit came with pre-echo and the quiet frames filled
        with ringing (up to 2.5 dB of a pitched round trip's spectral distance). */
    void taperBelowUpperBin (bool marking);
    /** The frames after an onset emit nothing ahead of the hit's first sample where they put it.
        Compressed, they hold the hit's body nearer their start than the onset frame put the hit
        (by Ha - Hs per frame): it came out as a rising ramp up to 5 ms before the hit. Stretched,
        their phase rotation spreads the body left behind by the released transient over the
        frame: a low bump 30 dB under a kick in the 5 ms before it, which an onset detector took for
        the kick (2.4 ms early at a time factor of 3). */
    void silenceAheadOfHit (float* frame) const;
    /** Compressed, an onset frame after the first one takes over the output from the hit's first
        sample on: what the frames before it left there (the sound before the hit, and the window
        weight that held the hit's first cycles 2-3 dB down under the onset gain) is faded out along
        a raised cosine, the sum and its weight alike, and the onset bins keep their level. The fade
        ends flat, so where the onset frame plays on alone the waveform keeps its slope; faded
        along a straight line, it bent there by the difference of the two sounds over the fade. A
        hit placed ahead of its frame's centre, where the compressed synthesis window rises, came
        out with its first cycle weak; the stretching that follows (the player's round trip, a
        later factor change) then placed it late. */
    void spliceAtHit (int channel);
    /** After a spliced onset, the frames that put its transient back at its stretched position
        weight it by the analysis window there rather than where they took it from: the
        normalisation divides by the weight of the new position, and the onset frame no longer
        makes up for the difference (a compressed click came out 1.5-2 dB soft). */
    float placedTransientWeight() const noexcept;
    /** Where the frame's input opens in digital silence, nothing of it plays before where the
        stretch puts the first sound (V3SilentLeadIn). */
    void silenceLeadIn (int channel, float* frame) const;
    /** Stretched, a frame places one hit (the one it moves, or the transient it puts back); a
        later hit in its input after its centre (the next stroke of a roll within the frame) plays
        where it lies, (r - 1) times its distance from the centre ahead of where the stretch puts
        it: an early copy of the stroke, heard as a flam. The frame plays nothing from that hit's
        first step up to where the stretch puts it (V3SilentLeadIn::stepAfter); the frames that
        hold it nearer their centre place it. A repeated frame keeps its own placement of what it
        repeats. A note swelling on steps over what came before it too, but is no hit
        (V3TransientClassifier::startsHit): no frame places it, and silenced there its opening
        came out with a hole where the stretch puts that step. */
    void silenceLaterHit (int channel, float* frame) const;
    /** Compressed below a time factor of 0.5, the stream's opening onset frame lowers its output
        from the end of the hit's transient on (a kick's body), fading over releaseFade samples.
        That frame holds the body at the input's pace, where the output passes through it 1 / factor
        times as fast, and it carries the start gain that stands for the frames before the stream:
        next to the stream's first hit its body outweighed the frames after it, and at a time
        factor of 0.33 the first 20 ms of a kick came out 1.0 dB over the input's level (0.8 dB
        with this gain). The hit itself keeps its level; at 0.5 and above the gain is 1 (there
        the excess is within 0.85 dB). */
    void lowerOpeningBody (float* frame) const;
    /** Samples the onset moves within its frame: to where the ratio puts it, whole samples so that
        DC and Nyquist can follow (a fraction of a sample smeared a click over the frame). */
    int onsetMove() const noexcept;
    /** The release of a repeated frame's hop after its first (see stretchedOffset). */
    void followRepeat() noexcept;
    /** The release a frame further on: the transient analysisStep samples back in the input, its
        stretched position a synthesis hop back in the output; whether it is put back there. */
    void moveRelease (int analysisStep) noexcept;
    /** Where the stretch puts what lies `offset` samples from the frame's centre in the input,
        from the centre of the frame being synthesised: a repeated frame's hops realise
        repeatCount times the ratio, and its k-th repeat stands k synthesis hops further on. */
    float stretchedOffset (float offset, float ratio) const noexcept;
    void overlapAdd (int channel);
    void emitOutput (int channel, float* out);
    void fillBinPhaseAdvance();
    void updateReducedTransientPosition() noexcept;
    bool previousCallWasEarlierInFrame() const noexcept { return previousStage < currentStage; }
    /** Analysis hops of an eighth of the frame or more: every compression and time factors up to
        2.2. With the shorter hops above, a hold and a hit's aftermath span eight frames or more. */
    bool longHops() const noexcept { return analysisHop * 8 >= frameLength; }

    /** Compressing, a stream starts as if it had been preceded by synthesised silence: the
        priming frames' magnitudes are recorded, the overlap-add normalisation holds the weight
        that frames every hop before the first would have left, and the first frame's onset takes
        the gain of the window product. Without this the first hit came out 2-5 dB loud: the
        opening onset frame, amplified to stand for the frames before it, was also divided by a
        normalisation sum that lacked them. Stretched, the start already sits at the input's level:
        the frames after the opening onset give back less of the hit (the transient release takes
        it out of them), and the same start left the first 20 ms 0.5-1.5 dB low. */
    bool compressedStart() const noexcept { return frameCount <= 1 && ratioInUse < 1.0f; }
    float* magnitudeHistoryRow (int age) noexcept;

    /** Buffers, c = channels, S = F / 2. */
    CTBuffer<float> history; // c x 2N: the last N input samples
    CTBuffer<float> spectrum; // c x (F + 1): packed, scaled by 1/F
    CTBuffer<float> overlap; // c x 2N: output accumulator
    CTBuffer<float> analysisPhase; // c x (S + 1)
    CTBuffer<float> synthesisPhase; // c x (S + 1)
    CTBuffer<float> heldMagnitude; // c x (S + 1)
    CTBuffer<float> magnitude; // c x (S + 1)
    CTBuffer<float> magnitudeHistory; // 32 x (S + 1), channel 0, rotated through historyHead
    CTBuffer<float> outputSpectrum; // 1 x F
    CTBuffer<HrbTransientState_t> state; // per peak bin
    CTBuffer<HrbTransientState_t> previousState; // per bin
    CTBuffer<float> perBin; // phase, advance, bin advance, rotation, cos, sin (S + 1 each)
    CTBuffer<float> perPeak; // new peak phase, rotation scratch (by list position)
    CTBuffer<float> timeProduct; // F
    CTBuffer<float> transientSpectrum; // F: the released transient of the channel in synthesis
    CTBuffer<float> work; // 2 x F
    CTBuffer<float> timeRamp; // F
    CTBuffer<int> intBuffers; // peak bins, region map, candidates, release marks (S each)
    CTBuffer<float> upperTaper; // F / upperTaperShare + 1: the gain d bins below the upper bin
    CScopedPtr<CFFT> fft;
    PhaseVocoderV3Windows windows;
    RunningOlaNormaliser normaliser;
    IncoherentSumLevel incoherentLevel;
    V3TransientClassifier classifier;
    V3HeldRegions heldRegions;
    V3OffsetContinuation offsetContinuation;
    V3SideInputPath sidePath;
    V3StartLevel startLevel;

    int frameLength = 0;
    int halfFrame = 0;
    int outputHop = 0;
    int analysisHop = 0;
    int synthesisHop = 0;
    int channels = 0;
    int upperBin = 0;
    int crossoverBin = 0;
    int fftSize = 0;
    int frameCount = 0;
    int repeatCount = 1; // synthesis hops per analysis frame
    int hopsSinceInput = 0; // channel 0's hops emitted since its last input hop
    int repeatIndex = 0; // which synthesis of its analysis frame this one is (0: the first)
    static constexpr int noHitFrame = -magnitudeHistoryLength;
    int lastHitFrame = noHitFrame; // the frame count of the last frame that found a new transient
    int peakCount = 0;
    int currentStage = 0;
    int previousStage = 0;
    int historyHead = 0;
    float ratioInUse = 0.0f;
    float pendingRatio = 0.0f;
    float finePitch = 1.0f;
    float onsetGain = 1.0f;
    float startOnsetGain = 1.0f;
    int transientPosition = 0;
    int reducedTransientPosition = 0;
    int shiftPosition = 0;
    bool transientMode = false;
    bool sideInputEnabled = false;
    bool passThrough = true;
    bool streamStart = true; // no frame synthesised since init or reset
    bool transientRelease = false;
    bool releasing = false; // this frame takes a transient out of its steady regions
    bool releasePlaced = false; // and puts it back at its stretched position
    int releaseOffset = 0; // where the transient lies in the frame (samples from its centre)
    int releaseTarget = 0; // its stretched position in the frame
    int releaseMove = 0; // from the one to the other
    int hitLead = 0; // from the transient's first sample to its loudest one
    bool splicing = false; // this compressed frame takes over the output from its hit on
    bool hitSpliced = false; // the transient being released was spliced in
    bool openingHit = false; // this frame, the stream's first, found a hit
    bool onsetFrame = false; // this frame has onset regions
};
