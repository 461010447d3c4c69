#pragma once

#include "bench/quality/StretchAdapter.h"

#include <vector>

namespace vendril::quality
{
/** A deliberately faulty engine: a plain linear-interpolation resampler posing as a stretcher.
    Durations come out right, but every frequency moves by 1 / stretch and the pitch factor is
    ignored. The bench must reject it on pitch. */
class ResamplingImpostorAdapter : public StretchAdapter
{
public:
    std::string getName() const override { return "faulty-resampler"; }
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartDelayFrames() const override { return 0; }
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;

private:
    /** Writes every output frame whose input neighbours have arrived, up to `limit` frames. */
    void emitUpTo (double lastReadablePosition, long limit, PlanarAudio& output);

    double stretch = 1.0;
    PlanarAudio received;
    long emitted = 0;
    std::vector<float> frame;
};
} // namespace vendril::quality
