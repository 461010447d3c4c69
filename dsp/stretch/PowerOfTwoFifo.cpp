/*
 * Creates, sizes and frees the ring buffers whose length is a power of two, so that an index wraps
 * with a bitwise and of the mask. Both allocators share one routine and differ only in whether the
 * samples start as zeros. The caller owns the result and hands it to the free function, which also
 * nulls the caller's pointer.
 */
#include "dsp/stretch/PowerOfTwoFifo.h"

#include "dsp/stretch/StretchLimits.h"
#include "dsp/stretch/StretchStatus.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
int allocateFifo (PowerOfTwoFifo** out, int capacity, bool clear)
{
    if (out == nullptr)
        return kStretchBadArgument;
    *out = nullptr;
    if (capacity < 1 || capacity > StretchLimits::kMaxFifoCapacity)
        return kStretchBadArgument;

    auto fifo = std::make_unique<PowerOfTwoFifo>();
    fifo->size = powerOfTwoFifoSize (capacity);
    fifo->mask = fifo->size - 1;
    fifo->samples = new float[static_cast<size_t> (fifo->size)];
    if (clear)
        std::memset (fifo->samples, 0, sizeof (float) * static_cast<size_t> (fifo->size));
    *out = fifo.release();
    return kStretchOk;
}
} // namespace

int powerOfTwoFifoSize (int capacity) noexcept
{
    int size = 1;
    // Rounds up by doubling: 5 passes 1, 2, 4 and gives 8, while 8 stays 8, unless the limit ends
    // the loop earlier.
    while (size < capacity && size < StretchLimits::kMaxFifoCapacity)
        size <<= 1;
    return size;
}

int allocatePowerOfTwoFifo (PowerOfTwoFifo** out, int capacity)
{
    return allocateFifo (out, capacity, true);
}

int allocatePowerOfTwoFifoUncleared (PowerOfTwoFifo** out, int capacity)
{
    return allocateFifo (out, capacity, false);
}

void freePowerOfTwoFifo (PowerOfTwoFifo** fifo) noexcept
{
    if (fifo == nullptr || *fifo == nullptr)
        return;
    delete[] (*fifo)->samples;
    delete *fifo;
    *fifo = nullptr;
}
