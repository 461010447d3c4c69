#pragma once

#include <cstdint>

/** A single-channel FIFO of float samples whose size is a power of two, so that indexes wrap with
    a mask. Frames held = (writeIndex - readIndex) & mask: a FIFO holds at most size - 1 frames. */
struct PowerOfTwoFifo
{
    std::int32_t readIndex = 0;
    std::int32_t writeIndex = 0;
    std::int32_t scratchIndex = 0; // free for the owner's bookkeeping
    std::int32_t size = 0; // the smallest power of two at or above the requested capacity
    std::int32_t mask = 0; // size - 1
    float* samples = nullptr; // size slots

    int held() const noexcept { return (writeIndex - readIndex) & mask; }
    int space() const noexcept { return mask - held(); }
};

/** The size of a FIFO allocated for `capacity` slots: the smallest power of two at or above it. */
int powerOfTwoFifoSize (int capacity) noexcept;

/** Sets *out to null, then allocates a FIFO for at least `capacity` slots with zero-filled samples,
    read and scratch indexes 0; the caller sets the write index. Returns DspStatus::ok, or
    DspStatus::badArgument (nothing allocated) when out is null or capacity lies outside
    1 .. StretchLimits::maxFifoCapacity. Throws std::bad_alloc (DspBadAlloc, "bad allocation")
    when memory is exhausted, after freeing what it had allocated (*out stays null). */
int allocatePowerOfTwoFifo (PowerOfTwoFifo** out, int capacity);

/** The same without zero-filling the samples. */
int allocatePowerOfTwoFifoUncleared (PowerOfTwoFifo** out, int capacity);

/** Frees a FIFO made by either allocator and sets *fifo to null; a null FIFO is ignored. */
void freePowerOfTwoFifo (PowerOfTwoFifo** fifo) noexcept;
