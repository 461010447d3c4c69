#pragma once

#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/pro/SoloPsolaChain.h"

/** The SOLO V3 engine (V3 type 3): monophonic pure PSOLA. The tracked analysis marks the input,
    the V3 synthesis writes plain grains at the new spacing and rate of progress. No vocoder,
    resampler or formant processing: formant, envelope, core option and core flags return 0 and
    change nothing.

    Every factor within 1/128 .. 128 is taken as it is, whatever the product; any block size from
    0 on is accepted. Frame
    needs are computed in double and saturate at the analysis's capacity. init allocates, nothing
    else does. */
class CkelvaneSOLOV3 final : public CKelvaneProV3If
{
public:
    CkelvaneSOLOV3 (int blockSize, int channels, float sampleRate, float minFactor);
    ~CkelvaneSOLOV3() override;

    CkelvaneSOLOV3 (const CkelvaneSOLOV3&) = delete;
    CkelvaneSOLOV3& operator= (const CkelvaneSOLOV3&) = delete;

    /** DspStatus::ok, or DspStatus::outOfMemory when a part cannot be made. */
    int init();
    void release() { chain.release(); }

    /** DspStatus::badArgument (nothing consumed) for a null input, input below the last reported
        need or beyond the free capacity. Otherwise writes one block and returns 0: silence while
        the input held does not reach a pitch mark. */
    int process (float** in, int inFrames, float** out) override;
    int getFramesNeeded() override;
    /** Any size from 0 on; -1 for a negative one. */
    int setOutputBlockSize (int frames) override;
    int getMaxFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) override;
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override;
    int setFormantFactor (float factor) override { return EngineArgumentChecks::checkFactor (factor); }
    int setEnvelopeOrder (int) override { return 0; }
    int reset() override;
    int flush (float** out) override;
    int getBufferedOutputFrames() override;
    int setCoreOption (int) override { return 0; }
    std::int64_t getInputPosition() override;
    int setCoreFlags (bool, bool) override { return 0; }

    int getAnalysisLength() const noexcept { return analysisLength; }

private:
    int saturate (double frames) const;

    SoloPsolaChain chain;
    int outputBlockSize;
    int framesNeeded = 0;
    int bufferBound = 0;
    const int analysisLength; // L
    const int channels;
    const float sampleRate;
    const float minFactor;
    int inputCapacity = 0;
};
