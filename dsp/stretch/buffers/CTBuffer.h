#pragma once

#include "dsp/vector/DspMemory.h"
#include "dsp/vector/VectorOps.h"

#include <cstring>
#include <type_traits>

/** A typed multichannel buffer: one block of `length` elements per channel, in which the V3
    engine, its cores and the phase vocoders keep their signals and per-bin data. Float blocks come
    from the vector table's allocFloats (aligned for the processor level), others from dspAlloc.

    resize allocates; nothing else does. New blocks are zero-filled, so an owner that forgets to
    clear one still runs deterministically. */
template <typename T>
class CTBuffer
{
    static_assert (std::is_trivially_copyable_v<T>, "CTBuffer holds plain data");

public:
    CTBuffer() = default;
    virtual ~CTBuffer() { release(); }

    CTBuffer (const CTBuffer&) = delete;
    CTBuffer& operator= (const CTBuffer&) = delete;

    /** Frees the previous blocks, then allocates `channels` blocks of `length` zeroed elements.
        False (the buffer left empty) for negative counts.
        Throws DspBadAlloc when memory is exhausted, after freeing what it had allocated. */
    bool resize (int channelCount, int elementCount)
    {
        release();
        if (channelCount < 0 || elementCount < 0)
            return false;
        try
        {
            table = static_cast<T**> (dspAlloc (sizeof (T*) * static_cast<size_t> (channelCount), alignof (T*)));
            std::memset (table, 0, sizeof (T*) * static_cast<size_t> (channelCount));
            channels = channelCount;
            length = elementCount;
            for (int ch = 0; ch < channels; ++ch)
            {
                table[ch] = allocateBlock (length);
                std::memset (static_cast<void*> (table[ch]), 0, sizeof (T) * static_cast<size_t> (length));
            }
        }
        catch (...)
        {
            release();
            throw;
        }
        return true;
    }

    /** Frees every block and the table; the counts become 0. Safe on an empty buffer. */
    void release() noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
            dspFree (table[ch]);
        dspFree (table);
        table = nullptr;
        channels = 0;
        length = 0;
    }

    /** Zeroes every element of every channel. */
    void clear() noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
            std::memset (static_cast<void*> (table[ch]), 0, sizeof (T) * static_cast<size_t> (length));
    }

    T* operator[] (int channel) const noexcept { return table[channel]; }
    T* const* data() const noexcept { return table; }
    int getChannels() const noexcept { return channels; }
    int getLength() const noexcept { return length; }

private:
    static T* allocateBlock (int elements)
    {
        if constexpr (std::is_same_v<T, float>)
        {
            return vectorOps().allocFloats (elements);
        }
        else
            return static_cast<T*> (dspAlloc (sizeof (T) * static_cast<size_t> (elements), alignof (T)));
    }

    T** table = nullptr;
    int channels = 0;
    int length = 0;
};
