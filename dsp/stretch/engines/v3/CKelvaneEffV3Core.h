#pragma once

#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "dsp/stretch/vocoder/CPhaseVocoderV3.h"

/** The core of "Efficient V3" (and the vocoder inside "Pro V3"): time-scales with the V3 phase
    vocoder by stretch x pitch and resamples every synthesised hop by the pitch factor with the
    fast Catmull-Rom resampler.

    The hops follow the time factor (shorter analysis hops for larger factors). Factors above 6
    repeat analysis frames: a repeated frame only runs the two synthesis stages, so one analysis
    serves c synthesis hops and every stage keeps a factor of at most 4. A frame runs 5 sub-steps
    per channel (2 when repeated).

    init allocates; nothing else does. No locks: the engine serialises calls. */
class CKelvaneEffV3Core : public CKelvaneCoreBase
{
public:
    /** The hops one time factor gets, and the factor they realise. */
    struct Hops
    {
        int analysis = 0;
        int synthesis = 0;
        float realisedFactor = 1.0f;
    };

    CKelvaneEffV3Core (int channels, float sampleRate, float minFactor);

    /** The frames of analysis c that the time factor b is spread over: 1 up to 6, above it the
        smallest c >= 2 for which b / c is at most 4 and not a whole number. */
    static int repeatCountFor (float product) noexcept;
    /** Hops for factor f (with q = frameSize / 4): q/2 up to 2.2, q/4 up to 3.2, q/8 up to 5.2,
        q/16 up to 10; q/8 whenever frames repeat. The synthesis hop is the nearest whole number to
        analysis hop x f. */
    static Hops hopsFor (int frameSize, float factor, bool repeating) noexcept;
    /** Whether an engine at this rate can serve minFactor: its synthesis hop, before rounding,
        must stay at 2 or more, or the engine's frame-need bound would never advance; factors above one stage's
        maximum are not minimum factors. */
    static bool acceptsMinFactor (float sampleRate, float minFactor) noexcept;

    int init() override;
    int initEngine() override;
    void resetEngine (int inputPosition) override;
    int processStep (float* const* in, float* const* sideIn, float* const* out, int stepIndex) override;
    int processStepSingle (float* const* in, float* const* out, int stepIndex) override;
    int resampleOutput (float* const* in, int frames, float* const* out, float factor) override;
    void analyseOnly (float* const* in) override;
    int getStepCount (int outputFrames) override;
    /** Refuses (DspStatus::badArgument, nothing changes) factors that are not positive finite
        numbers, a product below the minimum factor or above maxFactorProduct, and pitches whose
        frames would produce fewer output frames than the block layer can count on or more than
        its buffers hold. */
    int setFactors (float* stretch, float* pitch, bool adjustPitch, bool keepPosition) override;
    void setUpperFrequency (float hertz) override;
    int setCoreFlags (bool repeatMode, bool analyseRepeats) override;
    void reset() override;
    int setFormantFactor (float factor) override { return EngineArgumentChecks::checkFactor (factor); }
    float getFormantFactor() const override { return 0.0f; }
    int setEnvelopeOrder (int) override { return 0; }
    int getEnvelopeOrder() const override { return 0; }
    void scaleHops (float scale) override;
    int getPrimeFrames() const override { return frameSize / 2; }
    int getLatency() const override;
    int getMaxFramesNeeded() override;
    void chooseHops (float* factor) override;
    int getRepeatStepCount() const override;
    int getFullStepCount() const override;
    bool stepConsumesInput (int stepsAhead) const override;
    void setTransientPosition (int position) override;
    bool isTransientPassed() const override;

    /** The side input of the vocoder (used by the core of "Pro V3"). */
    void setSideInputEnabled (bool enabled) noexcept { vocoder.setSideInputEnabled (enabled ? 1 : 0); }
    bool getSideInputEnabled() const noexcept { return vocoder.getSideInputEnabled() != 0; }
    void setCrossoverFrequency (float hertz) noexcept;
    /** The vocoder's transient release (used by the core of "Pro V3"). */
    void setTransientRelease (bool enabled) noexcept { vocoder.setTransientRelease (enabled); }

    const CPhaseVocoderV3& getVocoder() const noexcept { return vocoder; }

private:
    void restartFrames() noexcept;
    bool outputFitsBuffers (int synthesisHop, float pitch) const noexcept;
    int binForFrequency (float hertz) const noexcept;

    CPhaseVocoderV3 vocoder;
    CFastResample resampler;
    int repeatStages = 3;
};
