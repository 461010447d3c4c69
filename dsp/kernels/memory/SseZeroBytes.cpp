#include "dsp/kernels/memory/SseZeroBytes.h"

#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/memory/StreamingPolicy.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace kernSse
{
namespace
{
using Byte = unsigned char;

template <int size>
void clear (Byte* dst)
{
    const unsigned char zeros[size] = {};
    std::memcpy (dst, zeros, size);
}

/** r < 16 bytes at p: two possibly overlapping 8-byte (or 4-byte) stores at the start and the end,
    or single bytes below 4. */
void shortTail (Byte* p, int r)
{
    if (r >= 8)
    {
        if (r != 8)
            clear<8> (p);
        clear<8> (p + r - 8);
    }
    else if (r >= 4)
    {
        if (r != 4)
            clear<4> (p);
        clear<4> (p + r - 4);
    }
    else
        for (int i = 0; i < r; ++i)
            p[i] = 0;
}

/** Up to three aligned 16-byte stores, then the short tail; r < 64. */
void alignedRest (Byte* p, int r)
{
    for (; r >= 16; r -= 16, p += 16)
        _mm_store_si128 (reinterpret_cast<__m128i*> (p), _mm_setzero_si128());
    shortTail (p, r);
}
} // namespace

void* kernZeroBytes (void* dst, int n) noexcept
{
    Byte* p = static_cast<Byte*> (dst);
    if (n < 16)
    {
        shortTail (p, n);
        return dst;
    }
    // The head to the 16-byte boundary by its bits from the smallest, so that every store is
    // naturally aligned.
    if (const int head = static_cast<int> ((16 - (reinterpret_cast<std::uintptr_t> (p) & 15)) & 15); head != 0)
    {
        if (head & 1)
            *p = 0, p += 1;
        if (head & 2)
            clear<2> (p), p += 2;
        if (head & 4)
            clear<4> (p), p += 4;
        if (head & 8)
            clear<8> (p), p += 8;
        n -= head;
    }
    const __m128i z = _mm_setzero_si128();
    if (sseZeroStreams (n))
    {
        for (; n >= 16; n -= 16, p += 16)
            _mm_stream_si128 (reinterpret_cast<__m128i*> (p), z);
        _mm_sfence();
        shortTail (p, n);
        return dst;
    }
    for (; n >= 64; n -= 64, p += 64)
#pragma GCC unroll 8
        for (int k = 0; k < 64; k += 16)
            _mm_store_si128 (reinterpret_cast<__m128i*> (p + k), z);
    alignedRest (p, n);
    return dst;
}

int kernCopyBytesStreaming (const Byte* src, Byte* dst, int n, int touchStride) noexcept
{
    // volatile: the touching reads exist only for their effect on the cache.
    const auto touch = [] (const Byte* p) { static_cast<void> (*static_cast<const volatile Byte*> (p)); };
    const auto streamCopy = [] (const Byte* s, Byte* d, int bytes) {
        for (int i = 0; i + 16 <= bytes; i += 16)
            _mm_stream_si128 (reinterpret_cast<__m128i*> (d + i), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i)));
    };

    int done = 0;
    for (; n - done >= KernelLimits::streamingChunkBytes; done += KernelLimits::streamingChunkBytes)
    {
        for (int i = 0; i < KernelLimits::streamingChunkBytes; i += touchStride)
            touch (src + done + i);
        streamCopy (src + done, dst + done, KernelLimits::streamingChunkBytes);
    }
    const int rest = n - done;
    for (int offset = rest - touchStride; offset >= 0; offset -= touchStride)
        touch (src + done + offset);
    streamCopy (src + done, dst + done, rest);
    _mm_sfence();
    return done + (rest & ~15);
}
} // namespace kernSse
