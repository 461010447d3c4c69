/*
 * Builds, sizes and frees the FIFO record together with its sample block. Both allocators share
 * one path that differs only in the clearing, and a FIFO goes back through the free function
 * because the samples come from dspAlloc and the record from new.
 */
#include "dsp/stretch/buffers/PowerOfTwoFifo.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/vector/DspMemory.h"

#include <cstring>
#include <memory>

namespace
{
constexpr std::size_t sampleAlignment = 32; // suits every processor level's vector loads

int allocateFifo (PowerOfTwoFifo** out, int capacity, bool clear)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (capacity < 1 || capacity > StretchLimits::maxFifoCapacity)
        return DspStatus::badArgument;

    // The unique_ptr frees the record if dspAlloc throws, and *out is still null then.
    auto fifo = std::make_unique<PowerOfTwoFifo>();
    fifo->size = powerOfTwoFifoSize (capacity);
    fifo->mask = fifo->size - 1;
    fifo->samples = static_cast<float*> (dspAlloc (sizeof (float) * static_cast<size_t> (fifo->size), sampleAlignment));
    if (clear)
        std::memset (fifo->samples, 0, sizeof (float) * static_cast<size_t> (fifo->size));
    *out = fifo.release();
    return DspStatus::ok;
}
} // namespace

int powerOfTwoFifoSize (int capacity) noexcept
{
    // 1000 gives 1024, hence mask 1023 and at most 1023 frames held; the second test keeps the
    // shift from overflowing.
    int size = 1;
    while (size < capacity && size < StretchLimits::maxFifoCapacity)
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
    dspFree ((*fifo)->samples);
    delete *fifo;
    *fifo = nullptr;
}
