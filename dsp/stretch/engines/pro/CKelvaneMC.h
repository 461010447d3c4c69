#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/pro/CKelvaneMCIf.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "dsp/stretch/vocoder/multichannel/MCVocoderCore.h"

/** The multichannel phase vocoder that stretches time and shifts pitch in two stages: the core
    changes the duration by the total ratio stretch x pitch (analysis hop Ha chosen from the ratio,
    synthesis hops of Ha x ratio on average, each frame's a whole number of samples), and a
    resampler (CFastResample) then resamples every
    synthesised hop by the pitch factor, which brings the duration back to the stretch and moves
    every frequency by the pitch. A drift correction nudges the resampling factor so that the
    output's length follows the ideal Hs / pitch per frame despite the resampler's whole frames.

    Channels: one, stereo (plain, or the weighted sum and difference of WeightedStereoCoding, the
    default), or three and more, coded as a mix (channel 0, the analysis channel, never output)
    followed by the caller's channels. So c callers' channels run c + 1 internal channels for
    c >= 3, and at most mcMaxChannels channels are taken.

    Everything is allocated by createKelvaneMC; no other operation allocates. Single-threaded. */
class CKelvaneMC final : public CKelvaneMCIf
{
public:
    /** mode 0 and 1 (identical; the "Efficient" engine's two modes) or 2 (direct mode, the Pro
        engine's low band: analysis hops never longer than N/8). */
    CKelvaneMC (int blockSize, int channels, float sampleRate, int mode);

    /** Allocates every buffer, the core and the resampler, and sets factors 1 and resets.
        DspStatus::ok or DspStatus::outOfMemory. Throws DspBadAlloc when memory is exhausted. */
    int init();

    int process (float** in, int inFrames, float** out) override;
    int getFramesNeeded() override;
    int setOutputBlockSize (int frames) override;
    int getMaxFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) override;
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override;
    int reset() override;
    int flush (float** out) override;
    int getBufferedOutputFrames() override { return outputFill; }
    int setCoreOption (int mode) override;
    int setBandwidth (float hertz) override;
    std::int64_t getInputPosition() override;

    /** Used by the Pro engine, which moves its band's timing itself. */
    /** The analysis hop the factors of this total ratio would take (nothing changes). */
    int analysisHopFor (float ratio) const noexcept;
    /** The shorter of the two synthesis hops the frames take for an analysis hop and a total
        ratio: the floor of ha x ratio. */
    static int synthesisHopFor (int ha, float ratio) noexcept;
    int getAnalysisHop() const noexcept { return analysisHop; }
    /** The synthesis hop of the next frame. */
    int getSynthesisHop() const noexcept { return core.nextSynthesisHop(); }
    /** The synthesis hops of the next `frames` frames, added up. */
    int getUpcomingSynthesisHops (int frames) const noexcept { return core.upcomingSynthesisHops (frames); }
    void setOutputFill (int frames) noexcept { outputFill = frames; }
    void setInputPosition (double position) noexcept { inputPosition = position; }

    int getFrameLength() const noexcept { return frameLength; }
    int getInternalChannels() const noexcept { return channels; }
    int getInputCapacity() const noexcept { return inputCapacity; }
    /** Input frames held and not yet analysed. */
    int getHeldInputFrames() const noexcept { return inputFill; }
    int getBlockSize() const noexcept { return blockSize; }
    const MCVocoderCore& getCore() const noexcept { return core; }

    /** Frame length N of a sample rate: 2048 below 32000 Hz, doubling at 32000, 64000, 128000 and
        256000 Hz up to 32768. */
    static int frameLengthForRate (float sampleRate) noexcept;
    /** Internal channels for c caller channels: c up to 2, c + 1 from 3 on. */
    static int internalChannelsFor (int callerChannels) noexcept;

private:
    /** Input frames for `missing` more output frames at the resampling factor `resampling`, less
        the `held` frames, plus the first frame's half when `fromStart`; whole hops, never negative. */
    long long inputNeedFor (int ha, float total, float resampling, int missing, int held, bool fromStart) const noexcept;
    /** The first need of a block of the largest size, its start latency included. */
    int firstNeedFor (float total, float pitch) const noexcept;
    /** The range checks, an output that fits, and a first need the input buffer holds. */
    bool takesFactors (float stretch, float pitch) const noexcept;
    int setFactors (float stretch, float pitch, bool keepStretch, bool keepPosition, float* written);
    bool outputFits (double meanSynthesisHop, float pitch) const noexcept;
    /** Moves the held input to the front of the buffers when `frames` more would not fit behind it. */
    void makeRoom (int frames) noexcept;
    void appendInput (float* const* in, int frames);
    void dropInput (int frames) noexcept;
    /** Runs frames until `frames` output frames are held or no input is left; flushing, hops of
        silence carry the held frames out, up to the flush cap. */
    void produce (int frames, bool flushing);
    void runFrame();
    void runFlushFrame();
    void takeOverRatio() noexcept;
    void pointAtFrame() noexcept;
    void runCoreSteps();
    /** The resampling factor that moves the actual output towards the target (pitch when on target). */
    float driftCorrectedFactor() const noexcept;
    void advanceOutputClocks (int synthesisHop) noexcept;
    void resampleFrame (int synthesisHop);
    void deliverOutput (float** out, int frames);
    int flushCap() const noexcept;

    MCVocoderCore core;
    CTBuffer<float> input; // channels x inputCapacity; held frames at [inputStart, inputStart + inputFill)
    CTBuffer<float> output; // channels x (headroom + outputCapacity); frame 0 at the headroom
    CFastResample resampler;
    float* inputPointers[StretchLimits::mcInternalChannels] = {};
    float* outputPointers[StretchLimits::mcInternalChannels] = {};

    float ratio = 1.0f;
    float mixWeight = 1.0f;
    float pitch = 1.0f;
    float resamplingFactor = 1.0f;
    float inversePitch = 1.0f;
    float sampleRate;
    double inverseRatio = 1.0;
    double appliedInverseRatio = 1.0;
    int callerChannels;
    int channels;
    int inputCapacity = 0;
    int outputCapacity = 0;
    int headroom = 0;
    int blockSize;
    int inputStart = 0;
    int inputFill = 0;
    int outputFill = 0;
    int flushedFrames = 0;
    int analysisHop = 0;
    int frameLength;
    int leadIn = 0;
    int positionOffset = 0;
    int bandLimit;
    double inputPosition = 0.0;
    bool notStarted = true;
    bool directMode;
    bool factorsSet = false;
    double idealOutput = 0.0;
    double actualOutput = 0.0;
    double targetOutput = 0.0;
    double resamplerError = 0.0;
    double outputOwed = 0.0; // the stream's output length by the duration law so far
    long long outputDelivered = 0;
    int stereoMode = 0;
};

/** Creates and initialises a CKelvaneMC. DspStatus::badArgument for a null out, a negative block
    size, channels outside 1 .. mcMaxChannels (48 would need 49 internal channels) or a mode other
    than 0, 1, 2; DspStatus::badSampleRate outside 8000 .. 384000 Hz; DspStatus::outOfMemory when an
    allocation or the FFT fails. *out is null on every failure. Allocates; never call it on the
    audio thread. */
int createKelvaneMC (CKelvaneMC** out, int blockSize, int channels, float sampleRate, int mode);
