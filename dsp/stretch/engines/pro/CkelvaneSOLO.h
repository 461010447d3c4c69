#pragma once

#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/EngineArgumentChecks.h"
#include "dsp/stretch/engines/pro/SoloPsolaChain.h"

/** The SOLO engine (Pro modes 4 and 5): pure PSOLA on the whole signal. The analysis marks the
    input one local period apart; the synthesis stretches by walking the marks at its time factor
    and shifts pitch by its grain spacing. Mode 4 analyses with the pitch tracker and plain grains,
    mode 5 without the tracker and with resampled grains. There is no formant processing.

    Every factor within 1/128 .. 128 is taken as it is, whatever the product (extreme factors only
    make the frame need grow, up to what process takes). The mark list is reserved once and trimmed by whole steps of 128
    marks, never below the synthesis's current mark. Allocates in init only. */
class CkelvaneSOLO final : public CKelvaneProIf
{
public:
    CkelvaneSOLO (int blockSize, int channels, float sampleRate, int mode);
    ~CkelvaneSOLO() override;

    CkelvaneSOLO (const CkelvaneSOLO&) = delete;
    CkelvaneSOLO& operator= (const CkelvaneSOLO&) = delete;

    /** Creates the mark list, the synthesis and the analysis: DspStatus::ok or
        DspStatus::outOfMemory. */
    int init();

    /** DspStatus::badArgument (nothing consumed) for more input than the analysis has room for. */
    int process (float** in, int inFrames, float** out) override;
    int getFramesNeeded() override;
    int setOutputBlockSize (int frames) override;
    int getMaxFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) override;
    /** Sets both factors unchanged; *pitch is left as it is. */
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override;
    int reset() override;
    int flush (float** out) override;
    int getBufferedOutputFrames() override;
    int setCoreOption (int) override { return 0; }
    int setFormantFactor (float factor) override { return EngineArgumentChecks::checkFactor (factor); }
    int setEnvelopeOrder (int) override { return 0; }
    double getInputPosition() override { return 0.0; }

    int getFrameSize() const noexcept { return frameSize; }
    int getInputCapacity() const noexcept { return inputCapacity; }
    int getMarkCount() const { return chain.getMarkCount(); }

private:
    /** The frame need for the factors, in double, saturated at the input capacity. */
    int needFor (double framesPerFrame) const;
    /** The need reported before the first marks exist, at the block size in force. */
    double fallbackNeed (double stretch, double pitch) const;
    /** An upper bound of every need the synthesis plans at the block size in force. */
    double plannedNeedBound (double stretch, double pitch) const;

    SoloPsolaChain chain;
    int blockSize;
    int bufferNeed;
    const int frameSize;
    const int channels;
    const float sampleRate;
    const int mode;
    int inputCapacity = 0;
};
