/*
 * Holds audio as one sample vector per channel, growing at the back and shrinking at either end.
 * Each operation that changes the length does so by the same amount in every channel, which
 * matters because getNumFrames looks at channel 0 alone. With no channels, appending does nothing
 * and the frame count stays 0.
 */
#include "bench/quality/PlanarAudio.h"

#include <algorithm>

namespace vendril::quality
{
PlanarAudio::PlanarAudio (int numChannels, int numFrames)
    : channels (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numFrames), 0.0f))
{
}

// The pointers lead straight into the channel vectors, so an append that reallocates leaves them
// dangling. firstFrame is not checked and must not exceed the frame count.
std::vector<const float*> PlanarAudio::readPointers (int firstFrame) const
{
    std::vector<const float*> pointers;
    for (const auto& samples : channels)
        pointers.push_back (samples.data() + firstFrame);
    return pointers;
}

void PlanarAudio::append (const float* const* data, int numFrames)
{
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c].insert (channels[c].end(), data[c], data[c] + numFrames);
}

void PlanarAudio::appendInterleaved (const float* data, int numFrames)
{
    // With 2 channels, channel 1 collects data[1], data[3], data[5] and so on.
    const auto stride = channels.size();
    for (size_t c = 0; c < stride; ++c)
        for (int i = 0; i < numFrames; ++i)
            channels[c].push_back (data[static_cast<size_t> (i) * stride + c]);
}

void PlanarAudio::appendSilence (int numFrames)
{
    for (auto& samples : channels)
        samples.resize (samples.size() + static_cast<size_t> (numFrames), 0.0f);
}

void PlanarAudio::dropFront (int numFrames)
{
    // Erasing past the end is undefined, hence the cap: dropping 500 of 300 frames removes 300.
    for (auto& samples : channels)
        samples.erase (samples.begin(), samples.begin() + std::min<std::ptrdiff_t> (numFrames, static_cast<std::ptrdiff_t> (samples.size())));
}

void PlanarAudio::truncate (int numFrames)
{
    for (auto& samples : channels)
        samples.resize (std::min (samples.size(), static_cast<size_t> (numFrames)));
}

void PlanarAudio::reserve (int numFrames)
{
    for (auto& samples : channels)
        samples.reserve (static_cast<size_t> (numFrames));
}

std::vector<double> PlanarAudio::mono() const
{
    std::vector<double> sum (static_cast<size_t> (getNumFrames()), 0.0);
    for (const auto& samples : channels)
        for (size_t i = 0; i < samples.size(); ++i)
            sum[i] += samples[i];
    // A tone in only one of two channels comes out at half its level.
    if (! channels.empty())
        for (auto& value : sum)
            value /= static_cast<double> (channels.size());
    return sum;
}

std::vector<double> PlanarAudio::channelAsDouble (int index) const
{
    const auto& samples = channels[static_cast<size_t> (index)];
    return { samples.begin(), samples.end() };
}
} // namespace vendril::quality
