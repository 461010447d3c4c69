#pragma once

#include <cstdint>
#include <vector>

/** A cheap cubic resampler over separate channel arrays: four-point Hermite interpolation with
    Catmull-Rom tangents, two samples of delay. The phase-vocoder engines pass every synthesised
    frame through it to shift the pitch. A factor above 1 shortens (raises the pitch), below 1
    lengthens.

    The read position is kept in 32.32 fixed point, so the output does not depend on how the input
    is split into blocks. init allocates; process and reset never do. */
class CFastResample
{
public:
    /** The only interpolation this resampler provides. */
    static constexpr int catmullRom = 1;

    CFastResample (int channels, int capacity, int mode = catmullRom);
    virtual ~CFastResample() = default;

    /** Allocates the channel buffers. DspStatus::ok; DspStatus::badChannelCount for channels outside
        1 .. maxChannels; DspStatus::badArgument for a capacity below 1 or above maxResampleFrames
        or an unknown mode; DspStatus::outOfMemory when memory is exhausted. */
    int init();

    /** Stores a new capacity and allocates again (history and position are cleared). */
    int setCapacity (int capacity);

    /** Resamples inFrames frames of every channel by `factor` (input frames per output frame) and
        returns the number of output frames written, at most ceil(inFrames / factor) + 1. in and out
        may be the same arrays: the input is copied first. -1 (nothing consumed) when inFrames is
        negative or above the capacity, the factor is not a positive finite number, or init has
        not succeeded. Never allocates. */
    int process (float* const* in, int inFrames, float* const* out, float factor);

    /** Clears the position and the history. */
    void reset();

    int getCapacity() const noexcept { return capacity; }

private:
    static constexpr int historyFrames = 3;

    int channels;
    int capacity;
    int mode;
    bool ready = false;
    std::uint64_t position = 0; // read position within the current block, 32.32 fixed point
    std::vector<std::vector<float>> buffers; // historyFrames + capacity + 1 samples per channel
};
