#pragma once

#include <cstdint>

/** The signal core of a V3 engine: analyses one input hop per frame, synthesises one output hop
    and resamples it by the pitch factor, so that the engine stretches by `stretch` and shifts the
    pitch by `pitch` at once. A frame's work is cut into sub-steps that the engine's frame driver
    runs one after the other.

    This base holds the state every core shares, the default operations, the channel coupling
    (stereo as 0.6/0.4 sum and difference, three or more channels as sum and differences) and the
    time accounting that lets the output catch up with a moved position at a bounded resampling
    ratio instead of jumping.

    init allocates; no other operation does. No locks: the engine serialises calls. */
class CKelvaneCoreBase
{
public:
    CKelvaneCoreBase (int channels, float sampleRate, float minFactor);
    virtual ~CKelvaneCoreBase() = default;

    CKelvaneCoreBase (const CKelvaneCoreBase&) = delete;
    CKelvaneCoreBase& operator= (const CKelvaneCoreBase&) = delete;

    /** Frame size of a sample rate: 2048 below 32000 Hz, 4096 below 64000, 8192 below 128000,
        16384 below 256000, else 32768. */
    static int frameSizeForRate (float sampleRate) noexcept;

    virtual void releaseResources() {}
    /** Frame size from the rate, all hops frameSize / 8, then initEngine. 0, or non-zero when a
        component could not be set up. */
    virtual int init();
    virtual int initEngine() = 0;
    virtual void resetEngine (int inputPosition) = 0;
    /** One sub-step; returns the output frames of the frame (only the frame's last sub-step
        returns a non-zero count), written to out. Never allocates. */
    virtual int processStep (float* const* in, float* const* sideIn, float* const* out, int stepIndex) = 0;
    virtual int processStepSingle (float* const* in, float* const* out, int stepIndex) = 0;
    virtual int resampleOutput (float* const* in, int frames, float* const* out, float factor) = 0;
    /** Takes one hop of input into the analysis history without synthesising. */
    virtual void analyseOnly (float* const* in) = 0;
    /** 0: the sub-steps of the current frame; n > 0: the sub-steps needed for n output frames. */
    virtual int getStepCount (int outputFrames) = 0;
    virtual int getStepIndex() const { return stepIndex; }
    /** Sets stretch and pitch; with adjustPitch the pitch the core realises is written back to
        *pitch, else the stretch to *stretch. DspStatus::badArgument (nothing changes) for factors
        the core refuses. */
    virtual int setFactors (float* stretch, float* pitch, bool adjustPitch, bool keepPosition) = 0;
    virtual void setCoreOption (int option) { coreOption = option; }
    virtual void setUpperFrequency (float hertz) = 0;
    virtual int setCoreFlags (bool repeatMode, bool analyseRepeats) = 0;
    virtual void reset();
    virtual std::int64_t getRawInputPosition() const;
    virtual std::int64_t getInputPosition() const { return getRawInputPosition() + inputPositionOffset; }
    virtual void setInputPosition (std::int64_t position) { inputPosition = static_cast<double> (position); }
    virtual int setFormantFactor (float factor) = 0;
    virtual float getFormantFactor() const = 0;
    virtual int setEnvelopeOrder (int order) = 0;
    virtual int getEnvelopeOrder() const = 0;
    virtual void scaleHops (float scale) = 0;
    virtual int getPrimeFrames() const = 0;
    virtual int getAnalysisHop() const { return analysisHop; }
    virtual int getFrameStep() const { return synthesisHop; }
    virtual int getStepInputLength() const { return inputHop; }
    virtual int getFrameLength() const { return inputHop; }
    virtual int getOutputHop() const { return outputHop; }
    virtual float getSampleRate() const { return sampleRate; }
    virtual int getFrameSize() const { return frameSize; }
    virtual float getTimeFactor() const { return timeFactor; }
    virtual float getPitchFactor() const { return pitchFactor; }
    virtual float getResampleFactor() const { return resampleFactor; }
    virtual float getInversePitch() const { return inversePitch; }
    virtual int getRepeatPhase() const { return repeatPhase; }
    virtual int getRepeatCount() const { return repeatCount; }
    virtual int getAnalyseRepeats() const { return analyseRepeats; }
    virtual int getRepeatMode() const { return repeatMode; }
    /** Output frames to discard after a reset so that the output starts with the input's start. */
    virtual int getLatency() const = 0;
    virtual int getMaxFramesNeeded() = 0;
    /** Hops for a time factor; the factor the hops realise is written back. */
    virtual void chooseHops (float* factor) = 0;
    virtual void setResampleBypass (int bypass) { resampleBypass = bypass; }
    virtual int getRepeatStepCount() const = 0;
    virtual int getFullStepCount() const = 0;
    virtual int getFineHop() const { return frameSize / 64; }
    /** Whether the frame `stepsAhead` frames from now takes new input. */
    virtual bool stepConsumesInput (int /*stepsAhead*/) const { return true; }
    virtual float getMinFactor() const { return minFactor; }
    virtual void setTransientPosition (int /*position*/) {}
    virtual bool isTransientPassed() const { return true; }
    virtual float getMaxStageFactor() const { return maxStageFactor; }
    /** Channel coupling before analysis (over `frames` frames) and after synthesis (over the
        synthesis hop); nothing for one channel. */
    virtual void encodeChannels (float* const* buffers, int frames);
    virtual void decodeChannels (float* const* buffers);

    /** Output frames one frame may produce at most (bounds every buffer that holds them). */
    int getFrameOutputCapacity() const noexcept;
    int getChannels() const noexcept { return channels; }
    int getCoreOption() const noexcept { return coreOption; }
    double getTargetPosition() const noexcept { return targetPosition; }
    double getActualPosition() const noexcept { return actualPosition; }

protected:
    /** The resampling factor that moves the actual output position towards the target: departs
        from the pitch in proportion to the distance, by at most 80 %. */
    float catchUpFactor() const noexcept;
    /** Positions after a factor change: both reset to the new target (jump), or only the target
        moved (catch up); delay is the core's analysis delay D. */
    void jumpToTarget (double delay) noexcept;
    void moveTarget (double delay) noexcept;
    /** After every synthesised frame. */
    void advanceTimeAccounting() noexcept;
    /** One frame of the time accounting on copies of the positions (for step-count estimates):
        advances them and returns the output frames the frame gives. */
    double simulateFrame (double& target, double& actual) const noexcept;

    float timeFactor = 1.0f;
    float pitchFactor = 1.0f;
    float resampleFactor = 1.0f;
    float inversePitch = 1.0f;
    float minFactor;
    float sampleRate;
    float inverseTimeFactor = 1.0f;
    float maxStageFactor;
    int channels;
    int analysisHop = 0;
    int initialAnalysisHop = 0;
    int synthesisHop = 0;
    int inputHop = 0;
    int outputHop = 0;
    int frameSize = 0;
    int stepIndex = 0;
    int frameSteps = 0;
    int repeatSkip = 0;
    int inputPositionOffset = 0;
    int inputPositionBase = 0;
    double inputPosition = 0.0;
    int firstFactors = 1;
    int resampleBypass = 0;
    double outputTime = 0.0;
    double actualPosition = 0.0;
    double targetPosition = 0.0;
    int repeatMode = 0;
    int analyseRepeats = 0;
    int repeatCount = 1;
    int repeatPhase = 0;
    int coreOption = 0;
};
