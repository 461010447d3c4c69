#pragma once

#include <cstddef>
#include <vector>

namespace vendril::quality
{
/** A growable block of audio with one float vector per channel. */
class PlanarAudio
{
public:
    PlanarAudio() = default;
    PlanarAudio (int numChannels, int numFrames);

    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    int getNumFrames() const noexcept { return channels.empty() ? 0 : static_cast<int> (channels[0].size()); }

    float* channel (int index) { return channels[static_cast<std::size_t> (index)].data(); }
    const float* channel (int index) const { return channels[static_cast<std::size_t> (index)].data(); }

    /** Read pointers to every channel, starting at a frame. */
    std::vector<const float*> readPointers (int firstFrame) const;

    /** Appends frames given as one pointer per channel. */
    void append (const float* const* data, int numFrames);

    /** Appends frames given interleaved. */
    void appendInterleaved (const float* data, int numFrames);

    void appendSilence (int numFrames);

    /** Removes frames from the front; removing more than there are leaves it empty. */
    void dropFront (int numFrames);

    /** Keeps only the first frames; a longer length leaves it unchanged. */
    void truncate (int numFrames);

    void reserve (int numFrames);

    /** The average of all channels, in double precision for analysis. */
    std::vector<double> mono() const;

    /** One channel in double precision for analysis. */
    std::vector<double> channelAsDouble (int index) const;

private:
    std::vector<std::vector<float>> channels;
};
} // namespace vendril::quality
