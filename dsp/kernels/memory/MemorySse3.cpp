#include "dsp/kernels/memory/MemoryKernels.h"

#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/memory/SseZeroBytes.h"
#include "dsp/kernels/memory/StreamingPolicy.h"

#include <pmmintrin.h>

#include <cstdint>
#include <cstring>

// Also built as the SSE2 set (MemorySse2.cpp): the one SSE3 instruction, lddqu, goes through
// loadUnaligned, whose SSE2 form movdqu loads the same bytes.
namespace VENDRIL_KERNEL_SET
{
namespace
{
using Byte = unsigned char;

bool aligned16 (const void* p)
{
    return (reinterpret_cast<std::uintptr_t> (p) & 15) == 0;
}

__m128i loadUnaligned (const Byte* p)
{
#if defined(__SSE3__)
    return _mm_lddqu_si128 (reinterpret_cast<const __m128i*> (p));
#else
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
#endif
}

void move8 (const Byte* s, Byte* d)
{
    std::uint64_t v;
    std::memcpy (&v, s, 8);
    std::memcpy (d, &v, 8);
}

/** n < 64: below 8 bytes one at a time from the last; else the last 8 bytes, then 8-byte moves
    down from the destination's last 8-byte boundary, then the first 8 bytes unless a move
    started at 0. */
void copySmall (const Byte* s, Byte* d, int n)
{
    if (n < 8)
    {
        for (int i = n - 1; i >= 0; --i)
            d[i] = s[i];
        return;
    }
    move8 (s + n - 8, d + n - 8);
    const int end = n - static_cast<int> ((reinterpret_cast<std::uintptr_t> (d) + static_cast<unsigned> (n)) & 7);
    int offset = end - 8;
    for (; offset >= 0; offset -= 8)
        move8 (s + offset, d + offset);
    if (offset + 8 != 0)
        move8 (s, d);
}

/** Destination on a 16-byte boundary; the source too when sourceAligned. */
template <bool sourceAligned>
void copyBlocks (const Byte* s, Byte* d, int n)
{
    const auto load = [] (const Byte* p) {
        return sourceAligned ? _mm_load_si128 (reinterpret_cast<const __m128i*> (p)) : loadUnaligned (p);
    };
    int i = 0;
    for (; n - i >= 64; i += 64)
#pragma GCC unroll 8
        for (int k = 0; k < 64; k += 16)
            _mm_store_si128 (reinterpret_cast<__m128i*> (d + i + k), load (s + i + k));
    if (sourceAligned)
        for (; n - i >= 16; i += 16)
            _mm_store_si128 (reinterpret_cast<__m128i*> (d + i), load (s + i));
    copySmall (s + i, d + i, n - i);
}

void copyByAlignment (const Byte* s, Byte* d, int n)
{
    if (aligned16 (s))
        copyBlocks<true> (s, d, n);
    else
        copyBlocks<false> (s, d, n);
}

void copyLarge (const Byte* s, Byte* d, int n)
{
    if (! sse3CopyStreams (n))
        return copyByAlignment (s, d, n);
    const int done = kernSse::kernCopyBytesStreaming (s, d, n, 128);
    copySmall (s + done, d + done, n - done);
}
} // namespace

void* kernCopyBytes (const void* src, void* dst, int n) noexcept
{
    const Byte* s = static_cast<const Byte*> (src);
    Byte* d = static_cast<Byte*> (dst);
    if (n < 64)
    {
        copySmall (s, d, n);
        return dst;
    }
    if (! aligned16 (d))
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), loadUnaligned (s));
        const int advance = 16 - static_cast<int> (reinterpret_cast<std::uintptr_t> (d) & 15);
        s += advance, d += advance, n -= advance;
        if (n < 64)
            copySmall (s, d, n);
        else if (aligned16 (s))
            copyBlocks<true> (s, d, n);
        else if (n >= KernelLimits::sse3StreamingCopyBytes)
            copyLarge (s, d, n);
        else
            copyBlocks<false> (s, d, n);
        return dst;
    }
    if (n >= KernelLimits::sse3StreamingCopyBytes)
        copyLarge (s, d, n);
    else
        copyByAlignment (s, d, n);
    return dst;
}
} // namespace VENDRIL_KERNEL_SET
