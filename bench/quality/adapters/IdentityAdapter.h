#pragma once

#include "bench/quality/StretchAdapter.h"

namespace vendril::quality
{
/** Passes the input through untouched: the reference a correct engine at factor 1 should match,
    and the bench's own proof that its measurements read clean on clean audio. */
class IdentityAdapter : public StretchAdapter
{
public:
    std::string getName() const override { return "identity"; }
    bool supports (const StretchSetting& setting) const override;
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartDelayFrames() const override { return 0; }
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;
};
} // namespace vendril::quality
