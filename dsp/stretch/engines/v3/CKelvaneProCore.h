#pragma once

#include "dsp/stretch/buffers/CBuffSrc.h"
#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"
#include "dsp/stretch/resample/CFastResample.h"

#include <memory>
#include <vector>

class CKelvaneEffV3Core;
class CKelvaneV3Direct;
class CPitchMarks;
class CPSOLAAnalysis;
class CFFTSplitV3;

namespace PSOLASynthForKelvaneProV3
{
class CPSOLASynthesis;
}

/** The core of "Pro V3": two time-scaling methods, merged in the spectrum.

    Per outer frame a band splitter turns one input hop into the whole signal (formant-warped when
    a formant factor is set) and its part above 1500 Hz. The upper band is time-scaled by PSOLA
    (analysis into a pitch-mark list, grain synthesis). The whole signal is time-scaled by a
    complete "Efficient V3" core, driven through its own frame driver with resampling bypassed;
    the PSOLA output goes to that vocoder as its side input, from which it takes its steady bins
    above a crossover. The merged hop is resampled by the pitch factor.

    An outer frame runs 4 stages (split, mark analysis, grain synthesis, resampling) around the
    inner frames' sub-steps (push, the inner core's sub-steps, pull), so every engine step costs
    about the same.

    init allocates; nothing else does. No locks: the engine serialises calls. */
class CKelvaneProCore final : public CKelvaneCoreBase
{
public:
    static constexpr float splitFrequency = 1500.0f;

    CKelvaneProCore (int channels, float sampleRate, float minFactor);
    ~CKelvaneProCore() override;

    /** Whether an engine at this rate can serve minFactor: the inner vocoder's rule (its synthesis
        hop stays at 2 samples or more, so the engine's buffer sizing ends). */
    static bool acceptsMinFactor (float sampleRate, float minFactor) noexcept;
    /** The vocoder's crossover for a stretch: 1500 Hz up to stretch 2, above it
        min(1500 (stretch - 1)^3, rate / 2). */
    static float crossoverFor (float stretch, float sampleRate) noexcept;

    void releaseResources() override;
    int init() override;
    int initEngine() override { return 0; }
    void resetEngine (int) override {}
    int processStep (float* const* in, float* const* sideIn, float* const* out, int stepIndex) override;
    int processStepSingle (float* const* in, float* const* out, int stepIndex) override;
    int resampleOutput (float* const* in, int frames, float* const* out, float factor) override;
    void analyseOnly (float* const* in) override;
    int getStepCount (int outputFrames) override;
    /** Refuses (DspStatus::badArgument, nothing changes) factors that are not positive finite
        numbers, a product below the minimum factor, and products the inner vocoder refuses. */
    int setFactors (float* stretch, float* pitch, bool adjustPitch, bool keepPosition) override;
    /** Stored and handed to the inner vocoder, which does the channel coupling. */
    void setCoreOption (int option) override;
    void setUpperFrequency (float) override {}
    int setCoreFlags (bool repeatMode, bool analyseRepeats) override;
    void reset() override;
    std::int64_t getRawInputPosition() const override;
    std::int64_t getInputPosition() const override;
    /** DspStatus::badArgument (the old factor stays) for a factor that is not a positive finite
        number. */
    int setFormantFactor (float factor) override;
    float getFormantFactor() const override;
    int setEnvelopeOrder (int order) override;
    int getEnvelopeOrder() const override;
    void scaleHops (float scale) override;
    /** Half a split frame and half a vocoder frame; one split hop more when the inner analysis hop
        is shorter than the split hop, so that the inner vocoder's first output frame is centred
        on the stream's first sample (see analyseOnly). */
    int getPrimeFrames() const override;
    int getStepInputLength() const override { return stepConsumesInput (0) ? inputHop : 0; }
    int getRepeatPhase() const override;
    int getRepeatCount() const override;
    int getAnalyseRepeats() const override;
    int getLatency() const override;
    int getMaxFramesNeeded() override;
    void chooseHops (float* factor) override;
    int getRepeatStepCount() const override;
    int getFullStepCount() const override;
    int getFineHop() const override { return splitHop; }
    bool stepConsumesInput (int stepsAhead) const override;
    void setTransientPosition (int position) override;
    bool isTransientPassed() const override;

    /** Outer frames that ended early because the vocoder's input ran dry (each is a dropout),
        since init. */
    long long getExhaustedFrames() const noexcept { return exhaustedFrames; }
    /** Input frames the vocoder's source had to drop because they did not fit, since init. */
    long long getDroppedFrames() const noexcept { return vocoderSource.getDroppedFrames(); }
    float getCrossoverFrequency() const noexcept { return crossoverFrequency; }
    const CKelvaneEffV3Core& getInnerCore() const noexcept { return *innerCore; }

private:
    /** Hops, step counts and crossover after the inner vocoder's hops changed. */
    void refreshFromInner();
    /** Sub-steps of the inner frames of the next outer frame: per inner frame its cost plus one. */
    int innerStepsFor (int phase) const;
    bool innerFrameRepeats (int index, int phase) const;
    int innerFramesPerOuter() const;
    /** Splits `frames` input frames into fullBand and psolaBand; returns the band frames. */
    int splitInput (float* const* in, int frames);
    void trimMarks();
    /** The frame's last sub-step: absorbs the vocoder's input and resamples the merged hop. */
    int finishFrame (float* const* out);
    float* const* bandAt (CTBuffer<float>& band, int offset);
    void updateTimeAccounting (bool keepPosition, bool first);

    std::unique_ptr<CKelvaneV3Direct> innerDirect;
    CKelvaneEffV3Core* innerCore = nullptr; // owned by innerDirect
    std::unique_ptr<CPitchMarks> pitchMarks;
    std::unique_ptr<CPSOLAAnalysis> analysis;
    std::unique_ptr<PSOLASynthForKelvaneProV3::CPSOLASynthesis> synthesis;
    CFastResample resampler;
    std::unique_ptr<CFFTSplitV3> split;
    int splitSize = 0;
    int splitHop = 0;
    int maxFramesNeeded = 0;
    int bandFrames = 0;
    int bandOffset = 0;
    int primedFrames = 0; // band frames the inner vocoder analysed while priming
    int innerStepsPerFrame = 0;
    int innerStepCount = 0;
    int innerFrameStart = 0;
    bool vocoderInputExhausted = false;
    long long exhaustedFrames = 0;
    float stretchFactor = 1.0f;
    float crossoverFrequency = splitFrequency;
    CTBuffer<float> psolaBand;
    CTBuffer<float> fullBand;
    CBuffSrc vocoderSource;
    std::vector<float*> offsetPointers; // channel pointers into a band at an offset
};
