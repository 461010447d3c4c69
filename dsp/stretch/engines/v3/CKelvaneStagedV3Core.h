#pragma once

#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "dsp/stretch/vocoder/V3StagedVocoder.h"

/** What the efficient V3 cores share: time-scaling with a staged V3 phase vocoder by
    stretch x pitch, then resampling every synthesised hop by the pitch factor with the fast
    windowed-sinc resampler (CFastResample).

    The hops follow the time factor (shorter analysis hops for larger factors; each core has its
    table). Factors above 6 repeat analysis frames: a repeated frame only runs the two synthesis
    stages, so one analysis serves c synthesis hops and every stage keeps a factor of at most 4.
    A frame runs 5 sub-steps per channel (2 when repeated).

    init allocates; nothing else does. No locks: the engine serialises calls. */
class CKelvaneStagedV3Core : public CKelvaneCoreBase
{
public:
    /** The hops one time factor gets, and the factor they realise. */
    struct Hops
    {
        int analysis = 0;
        int synthesis = 0;
        float realisedFactor = 1.0f;
    };

    /** The frames of analysis c that the time factor b is spread over: 1 up to 6, above it the
        smallest c >= 2 for which b / c is at most 4 and not a whole number. */
    static int repeatCountFor (float product) noexcept;
    /** The hops for factor f from an analysis hop: the synthesis hop is the nearest whole number
        to analysis hop x f. */
    static Hops hopsFromAnalysis (int analysisHop, float factor) noexcept;
    /** A core's hops for a time factor at a frame size (repeating: frames repeat). */
    using HopTable = Hops (*) (int frameSize, float factor, bool repeating);
    /** Whether the hops of `table` for the minimum factor at this rate keep the synthesis hop,
        before rounding, at 2 or more (or the engine's frame-need bound would never advance);
        factors above one stage's maximum are not minimum factors. */
    static bool hopsServeMinFactor (float sampleRate, float minFactor, HopTable table) noexcept;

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
    /** Shifts what the vocoder synthesises by `factor` (close to 1) at the same hops. setFactors
        sets it, for the stretch-exact form, to the stage factor asked for over the one the hops
        realise, so that the pitch after resampling is the one asked for; a caller that resamples
        by a pitch of its own sets it after setFactors. Not in transient mode (frames repeated
        more than 6 times, or repeat mode): there the pitch stays the one the hops realise, until
        the next factors after transient mode ends. */
    void setFinePitch (float factor) noexcept;

protected:
    /** vocoder: the derived core's own, not used before init. */
    CKelvaneStagedV3Core (int channels, float sampleRate, float minFactor, V3StagedVocoder& vocoder);

    /** The hops of this core for time factor f (repeating: frames repeat). */
    virtual Hops hopsForFactor (float factor, bool repeating) const noexcept = 0;
    /** Whether the vocoder runs in transient mode at the current repeat state. */
    virtual bool wantsTransientMode() const noexcept = 0;
    /** The time accounting after new factors (first: the first factors since reset). */
    virtual void placeAfterFactors (bool first, bool keepPosition) noexcept = 0;

    int binForFrequency (float hertz) const noexcept;

private:
    void restartFrames() noexcept;
    bool outputFitsBuffers (int synthesisHop, float pitch) const noexcept;

    V3StagedVocoder& stagedVocoder;
    CFastResample resampler;
    int repeatStages = 3;
};
