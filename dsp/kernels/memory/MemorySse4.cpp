#include "dsp/kernels/memory/MemoryKernels.h"

#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/memory/SseZeroBytes.h"
#include "dsp/kernels/memory/StreamingPolicy.h"

#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

namespace kernSse4
{
namespace
{
using Byte = unsigned char;

bool aligned16 (const void* p)
{
    return (reinterpret_cast<std::uintptr_t> (p) & 15) == 0;
}

template <int size>
void move (const Byte* s, Byte* d)
{
    unsigned char buffer[size];
    std::memcpy (buffer, s, size);
    std::memcpy (d, buffer, size);
}

__m128i loadAligned (const Byte* p)
{
    return _mm_load_si128 (reinterpret_cast<const __m128i*> (p));
}

void storeAligned (Byte* p, __m128i v)
{
    _mm_store_si128 (reinterpret_cast<__m128i*> (p), v);
}

/** n < 64: forward by the bits of n in 8- and 4-byte moves, then the last 1 to 3 bytes one at a
    time from the end. */
void copySmall (const Byte* s, Byte* d, int n)
{
    int i = 0;
    for (int step = 32; step >= 8; step /= 2)
        if (n & step)
            for (const int end = i + step; i < end; i += 8)
                move<8> (s + i, d + i);
    if (n & 4)
        move<4> (s + i, d + i), i += 4;
    for (int k = n - 1; k >= i; --k)
        d[k] = s[k];
}

/** Both on 16-byte boundaries. The direction depends only on the page offsets: forward when the
    source lies up to 160 bytes ahead of the destination within the page (or wraps far behind),
    so that the loads never wait on a store to an address that aliases it modulo 4 KiB. */
void copyAligned (const Byte* s, Byte* d, int n)
{
    const int offset = static_cast<int> (reinterpret_cast<std::uintptr_t> (s) & 4095)
                       - static_cast<int> (reinterpret_cast<std::uintptr_t> (d) & 4095);
    if ((offset > 0 && offset <= 160) || offset < -3936)
    {
        int i = 0;
        for (; n - i >= 64; i += 64)
        {
            const __m128i a = loadAligned (s + i), b = loadAligned (s + i + 16), c = loadAligned (s + i + 32), e = loadAligned (s + i + 48);
            storeAligned (d + i, a), storeAligned (d + i + 16, b), storeAligned (d + i + 32, c), storeAligned (d + i + 48, e);
        }
        const int rest = n - i;
        if (rest & 32)
            storeAligned (d + i, loadAligned (s + i)), storeAligned (d + i + 16, loadAligned (s + i + 16)), i += 32;
        if (rest & 16)
            storeAligned (d + i, loadAligned (s + i)), i += 16;
        if (rest & 8)
            move<8> (s + i, d + i), i += 8;
        if (rest & 4)
            move<4> (s + i, d + i), i += 4;
        if (rest & 2)
            move<2> (s + i, d + i), i += 2;
        if (rest & 1)
            d[i] = s[i];
        return;
    }
    // Backward: the pieces at the end by the bits of n from the smallest, then 64-byte blocks.
    int end = n;
    if (n & 1)
        end -= 1, d[end] = s[end];
    if (n & 2)
        end -= 2, move<2> (s + end, d + end);
    if (n & 4)
        end -= 4, move<4> (s + end, d + end);
    if (n & 8)
        end -= 8, move<8> (s + end, d + end);
    if (n & 16)
        end -= 16, storeAligned (d + end, loadAligned (s + end));
    if (n & 32)
        end -= 32, storeAligned (d + end + 16, loadAligned (s + end + 16)), storeAligned (d + end, loadAligned (s + end));
    for (end -= 64; end >= 0; end -= 64)
    {
        const __m128i a = loadAligned (s + end + 48), b = loadAligned (s + end + 32), c = loadAligned (s + end + 16), e = loadAligned (s + end);
        storeAligned (d + end + 48, a), storeAligned (d + end + 32, b), storeAligned (d + end + 16, c), storeAligned (d + end, e);
    }
}

/** Source at offset `shift` in its 16-byte block: each destination block joins two aligned
    source blocks with palignr. Runs while 80 bytes remain, so that the block read beyond the
    current 64 bytes lies inside the source; returns the bytes done. */
template <int shift>
int copyShifted (const Byte* s, Byte* d, int n)
{
    const Byte* base = s - shift;
    __m128i previous = loadAligned (base);
    int i = 0;
    for (; n - i >= 80; i += 64)
#pragma GCC unroll 8
        for (int k = 0; k < 64; k += 16)
        {
            const __m128i next = loadAligned (base + i + k + 16);
            storeAligned (d + i + k, _mm_alignr_epi8 (next, previous, shift));
            previous = next;
        }
    return i;
}

/** Destination aligned, source not. */
void copySourceUnaligned (const Byte* s, Byte* d, int n)
{
    int i = 0;
    switch (reinterpret_cast<std::uintptr_t> (s) & 15)
    {
        case 4: i = copyShifted<4> (s, d, n); break;
        case 8: i = copyShifted<8> (s, d, n); break;
        case 12: i = copyShifted<12> (s, d, n); break;
        default: break;
    }
    for (; n - i >= 64; i += 64)
#pragma GCC unroll 8
        for (int k = 0; k < 64; k += 16)
            storeAligned (d + i + k, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i + k)));
    copySmall (s + i, d + i, n - i);
}

void copyLarge (const Byte* s, Byte* d, int n)
{
    if (! sse4CopyStreams (n))
        return aligned16 (s) ? copyAligned (s, d, n) : copySourceUnaligned (s, d, n);
    const int done = kernSse::kernCopyBytesStreaming (s, d, n, 64);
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
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s)));
        const int advance = 16 - static_cast<int> (reinterpret_cast<std::uintptr_t> (d) & 15);
        s += advance, d += advance, n -= advance;
        if (n < 64)
            copySmall (s, d, n);
        else if (aligned16 (s))
            copyAligned (s, d, n);
        else if (n >= KernelLimits::sse4StreamingCopyBytes)
            copyLarge (s, d, n);
        else
            copySourceUnaligned (s, d, n);
        return dst;
    }
    if (n >= KernelLimits::sse4StreamingCopyBytes)
        copyLarge (s, d, n);
    else if (! aligned16 (s))
        copySourceUnaligned (s, d, n);
    else
        copyAligned (s, d, n);
    return dst;
}
} // namespace kernSse4
