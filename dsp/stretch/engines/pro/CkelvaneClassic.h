#pragma once

#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/pro/CKelvaneMC.h"

/** The "Efficient" engine (Pro modes 2 and 3): the Pro-family interface over one multichannel
    phase vocoder, which does all the work. It has no formant processing. Allocates in init only;
    single-threaded like every engine. */
class CkelvaneClassic final : public CKelvaneProIf
{
public:
    CkelvaneClassic() = default;
    ~CkelvaneClassic() override;

    CkelvaneClassic (const CkelvaneClassic&) = delete;
    CkelvaneClassic& operator= (const CkelvaneClassic&) = delete;

    /** Creates the vocoder with (blockSize, channels, sampleRate, vocoderMode); its status
        (DspStatus::outOfMemory when the vocoder could not be made). */
    int init (int blockSize, int channels, float sampleRate, int vocoderMode);

    int process (float** in, int inFrames, float** out) override { return vocoder->process (in, inFrames, out); }
    int getFramesNeeded() override { return vocoder->getFramesNeeded(); }
    /** As CKelvaneProIf, but -1 (the old size kept) for sizes outside 0 .. maxBlockSize: the
        engine's buffers are sized for the largest block, and a caller must never get a shorter
        block than it asked for. */
    int setOutputBlockSize (int frames) override;
    int getMaxFramesNeeded (float stretch, float pitch) override { return vocoder->getMaxFramesNeeded (stretch, pitch); }
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) override
    {
        return vocoder->setStretchPitchAdjustStretch (stretch, pitch, keepPosition);
    }
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override { return vocoder->setStretchPitch (stretch, pitch, keepPosition); }
    int reset() override { return vocoder->reset(); }
    int flush (float** out) override { return vocoder->flush (out); }
    int getBufferedOutputFrames() override { return vocoder->getBufferedOutputFrames(); }
    int setCoreOption (int option) override { return vocoder->setCoreOption (option); }
    /** No formant processing: nothing changes; 0 for a positive finite factor, else refused. */
    int setFormantFactor (float factor) override { return EngineArgumentChecks::checkFactor (factor); }
    /** No spectral envelope: 0, nothing changes. */
    int setEnvelopeOrder (int) override { return 0; }
    double getInputPosition() override { return static_cast<double> (vocoder->getInputPosition()); }

private:
    CKelvaneMC* vocoder = nullptr;
};
