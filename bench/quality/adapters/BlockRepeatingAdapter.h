#pragma once

#include "bench/quality/StretchAdapter.h"

namespace vendril::quality
{
/** A deliberately faulty engine: stretches by repeating or skipping whole 10 ms blocks without any
    crossfade or alignment (at x1.25 it plays every fourth block twice). Pitch is kept and the
    duration is right, but onsets are doubled and their timing wobbles by up to a block. The bench
    must reject it on onsets. */
class BlockRepeatingAdapter : public StretchAdapter
{
public:
    static constexpr double blockSeconds = 0.010;

    std::string getName() const override { return "faulty-block-repeat"; }
    bool supports (const StretchSetting& setting) const override;
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartDelayFrames() const override { return 0; }
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;

private:
    /** Input block that output block `index` copies. */
    long sourceBlock (long index) const;
    void emitBlock (long sourceStart, int length, PlanarAudio& output);

    double stretch = 1.0;
    int blockFrames = 441;
    PlanarAudio received;
    long emittedBlocks = 0;
};
} // namespace vendril::quality
