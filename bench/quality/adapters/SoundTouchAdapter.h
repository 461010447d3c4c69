/*
 * Declares the adapter that puts SoundTouch behind the bench's StretchAdapter interface, with
 * prepare() creating the stretcher that process() and finish() use.
 */
#pragma once

#include "bench/quality/StretchAdapter.h"

#include <memory>
#include <vector>

namespace soundtouch
{
class SoundTouch;
}

namespace vendril::quality
{
/** SoundTouch (time-domain WSOLA stretching, resampling for pitch) with its default settings, as
    a reference. */
class SoundTouchAdapter : public StretchAdapter
{
public:
    // Constructor and destructor are defined in the .cpp, where SoundTouch is a complete type, as
    // the unique_ptr needs to delete it.
    SoundTouchAdapter();
    ~SoundTouchAdapter() override;

    std::string getName() const override { return "soundtouch"; }
    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override;
    int getStartDelayFrames() const override { return 0; }
    void process (const float* const* input, int numFrames, PlanarAudio& output) override;
    void finish (PlanarAudio& output) override;

private:
    void drain (PlanarAudio& output);

    std::unique_ptr<soundtouch::SoundTouch> stretcher;
    int channels = 0;
    // Scratch for input and output alike; its contents do not outlast a call.
    std::vector<float> interleaved;
};
} // namespace vendril::quality
