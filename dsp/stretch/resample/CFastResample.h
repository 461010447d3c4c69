#pragma once

#include <cstdint>
#include <vector>

/** A cheap resampler over separate channel arrays: eight-point interpolation through a
    Kaiser-windowed sinc (beta 3), `delayFrames` samples of delay. The phase-vocoder engines pass
    every synthesised frame through it to shift the pitch, and to keep their output on the time
    factor where the whole-sample hops cannot (a factor just off 1).
    A factor above 1 shortens (raises the pitch), below 1 lengthens.

    The read position usually sits between two input samples, and for a factor near 1 it stays
    at one fraction for many blocks: the interpolation is then a fixed fractional delay, and its
    response is the output's. A four-point cubic (Catmull-Rom) cuts the top octave half-way
    between samples, so every hi-hat came out dull whenever the engines stretched by a factor
    their hops do not realise exactly. Eight points keep the response flat over the top octave
    but its last few kHz at every fraction; at a whole-sample position the output is the input
    sample itself.

    The kernel is tabulated at `phases` fractions and interpolated linearly between them, which
    errs far less than the kernel's own departure from an ideal sinc. The read position is kept
    in 32.32 fixed point, so the output does not depend on how the input is split into blocks.
    init allocates; process and reset never do. */
class CFastResample
{
public:
    /** The only interpolation this resampler provides. */
    static constexpr int windowedSinc = 1;
    static constexpr int taps = 8;
    /** Output sample k at factor 1 is input sample k - delayFrames. */
    static constexpr int delayFrames = taps / 2;
    static constexpr int phases = 256;

    CFastResample (int channels, int capacity, int mode = windowedSinc);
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
    static constexpr int historyFrames = taps - 1;

    int channels;
    int capacity;
    int mode;
    bool ready = false;
    std::uint64_t position = 0; // read position within the current block, 32.32 fixed point
    std::vector<std::vector<float>> buffers; // historyFrames + capacity + 1 samples per channel
};
