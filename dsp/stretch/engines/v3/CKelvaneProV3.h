#pragma once

#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/v3/CKelvaneV3.h"

/** The V3 engine as callers see it: the block layer behind the public V3 interface, plus the two
    operations the factory and the destroy function use. Formant and envelope settings go
    straight to the core. */
class CKelvaneProV3 final : public CKelvaneV3, public CKelvaneProV3If
{
public:
    CKelvaneProV3 (std::unique_ptr<CKelvaneCoreBase> core, int maxBlockSize, int channelCount);

    /** Called once by the factory: DspStatus::ok or DspStatus::outOfMemory. */
    int init() { return CKelvaneV3::init(); }
    /** Asks the core to free its processing objects (before deletion). */
    void release() { getCore().releaseResources(); }

    int process (float** in, int inFrames, float** out) override;
    int getFramesNeeded() override;
    int setOutputBlockSize (int frames) override;
    int getMaxFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchAdjustStretch (float* newStretch, float newPitch, bool keepPosition) override;
    int setStretchPitch (float newStretch, float* newPitch, bool keepPosition) override;
    int setFormantFactor (float factor) override;
    int setEnvelopeOrder (int order) override;
    int reset() override;
    int flush (float** out) override;
    int getBufferedOutputFrames() override;
    int setCoreOption (int option) override;
    std::int64_t getInputPosition() override;
    int setCoreFlags (bool first, bool second) override;
};
