#include "dsp/kernels/memory/MemoryKernels.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/KernelLimits.h"
#include "dsp/kernels/memory/AvxMemoryKernels.h"
#include "dsp/kernels/memory/FloatByteCount.h"
#include "dsp/kernels/memory/StreamingPolicy.h"
#include "dsp/kernels/sets/ArgumentCheck.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kernAvx
{
namespace
{
using Byte = unsigned char;

std::uintptr_t address (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p);
}

/** Moves `size` bytes (1, 2, 4 or 8) through a register; memcpy of a constant size compiles to
    one load and one store. */
template <int size>
void move (const Byte* src, Byte* dst)
{
    unsigned char buffer[size];
    std::memcpy (buffer, src, size);
    std::memcpy (dst, buffer, size);
}

template <int size>
void clear (Byte* dst)
{
    const unsigned char zeros[size] = {};
    std::memcpy (dst, zeros, size);
}

void store32 (Byte* p, __m256i v)
{
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v);
}

__m256i load32 (const Byte* p)
{
    return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p));
}

/** Writes the r < 256 bytes at p with the 4-byte word repeated, by the bits of r from 128 down: the 128-
    and 64-byte steps as 32-byte vectors, 32 as one, 16 as one 16-byte vector, then 8, 4, 2 and 1
    byte, each the first bytes of the pattern. */
void patternCascade (Byte* p, int r, std::uint32_t word)
{
    const __m256i v = _mm256_set1_epi32 (std::int32_t (word));
    for (int step = 128; step >= 32; step /= 2)
        if (r & step)
        {
#pragma GCC unroll 8
            for (int k = 0; k < step; k += 32)
                store32 (p + k, v);
            p += step;
        }
    const __m128i low = _mm256_castsi256_si128 (v);
    if (r & 16)
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), low);
        p += 16;
    }
    unsigned char bytes[16];
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes), low);
    for (int step = 8; step >= 1; step /= 2)
        if (r & step)
        {
            std::memcpy (p, bytes, std::size_t (step));
            p += step;
        }
}

/** Writes n ≥ 1 bytes with the 4-byte word repeated, whose period divides every step: the
    cascade below 256 bytes, else a 32-byte head, 256-byte blocks below 32 KiB and aligned 64-byte
    blocks from the end down from 32 KiB on. */
void fillBytes (Byte* p, int n, std::uint32_t word)
{
    if (n < 256)
    {
        patternCascade (p, n, word);
        return;
    }
    const __m256i v = _mm256_set1_epi32 (std::int32_t (word));
    if (const int misalignment = static_cast<int> (address (p) & 31); misalignment != 0)
    {
        store32 (p, v);
        p += 32 - misalignment;
        n -= 32 - misalignment;
    }
    if (n >= 32768)
    {
        // Downward from the end: the last 64 bytes unaligned when n is no multiple of 64, then
        // aligned 64-byte blocks down to p.
        if (n % 64 != 0)
        {
            store32 (p + n - 64, v);
            store32 (p + n - 32, v);
            n -= n % 64;
        }
        const __m128i v16 = _mm256_castsi256_si128 (v);
        for (int i = n - 64; i >= 0; i -= 64)
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 16)
                _mm_store_si128 (reinterpret_cast<__m128i*> (p + i + k), v16);
        return;
    }
    for (; n >= 256; n -= 256, p += 256)
#pragma GCC unroll 8
        for (int k = 0; k < 256; k += 32)
            _mm256_store_si256 (reinterpret_cast<__m256i*> (p + k), v);
    patternCascade (p, n, word);
}

/** n elements of `value`, whose bytes repeated make `word`: one at a time when dst is off the
    element size, else by the word. */
template <typename T>
void* fillValues (T value, void* dst, int n, std::uint32_t word)
{
    auto* const p = static_cast<Byte*> (dst);
    if (address (p) % sizeof (T) != 0)
    {
        for (int i = 0; i < n; ++i)
            std::memcpy (p + std::size_t (i) * sizeof (T), &value, sizeof (T));
        return dst;
    }
    fillBytes (p, n * int (sizeof (T)), word);
    return dst;
}

/** The copy form of the cascade: every step loads its bytes before it stores them. */
void copyCascade (const Byte* s, Byte* d, int r, int largestStep)
{
    for (int step = largestStep; step >= 32; step /= 2)
        if (r & step)
        {
#pragma GCC unroll 8
            for (int k = 0; k < step; k += 32)
                store32 (d + k, load32 (s + k));
            s += step, d += step;
        }
    if (r & 16)
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s)));
        s += 16, d += 16;
    }
    if (r & 8)
        move<8> (s, d), s += 8, d += 8;
    if (r & 4)
        move<4> (s, d), s += 4, d += 4;
    if (r & 2)
        move<2> (s, d), s += 2, d += 2;
    if (r & 1)
        *d = *s;
}

/** Copies n bytes (a multiple of 64) from the end down, 64-byte blocks of four 16-byte moves to an
    aligned destination; the source is read unaligned unless sourceAligned. */
template <bool sourceAligned>
void copyDownward (const Byte* s, Byte* d, int n)
{
    for (int i = n - 64; i >= 0; i -= 64)
    {
        __m128i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = sourceAligned ? _mm_load_si128 (reinterpret_cast<const __m128i*> (s + i + 16 * k))
                                 : _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i + 16 * k));
        for (int k = 0; k < 4; ++k)
            _mm_store_si128 (reinterpret_cast<__m128i*> (d + i + 16 * k), v[k]);
    }
}

/** Copies the 256-byte blocks of n to an aligned destination and returns the bytes left. */
template <bool sourceAligned>
int copyBlocks256 (const Byte*& s, Byte*& d, int n)
{
    for (; n >= 256; n -= 256, s += 256, d += 256)
#pragma GCC unroll 8
        for (int k = 0; k < 256; k += 32)
        {
            const __m256i v = sourceAligned ? _mm256_load_si256 (reinterpret_cast<const __m256i*> (s + k)) : load32 (s + k);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (d + k), v);
        }
    return n;
}

/** Copies n bytes to an aligned destination: its 256-byte blocks, then the rest by the cascade,
    from where the blocks left s and d. Two statements: the order in which a call evaluates its
    arguments is unspecified, and clang reads s and d for the cascade before the blocks move them. */
template <bool sourceAligned>
void copyToAligned (const Byte* s, Byte* d, int n)
{
    const int rest = copyBlocks256<sourceAligned> (s, d, n);
    copyCascade (s, d, rest, 128);
}
} // namespace

void* kernZeroBytes (void* dst, int n) noexcept
{
    fillBytes (static_cast<Byte*> (dst), n, 0);
    return dst;
}

void* kernFillI32 (std::int32_t value, void* dst, int n) noexcept
{
    return fillValues (value, dst, n, std::uint32_t (value));
}

void* kernFillI16 (std::int32_t value, void* dst, int n) noexcept
{
    return fillValues (std::int16_t (value), dst, n, (std::uint32_t (value) & 0xFFFFu) * 0x10001u);
}

void* kernFillU8 (std::int32_t value, void* dst, int n) noexcept
{
    return fillValues (std::uint8_t (value), dst, n, (std::uint32_t (value) & 0xFFu) * 0x01010101u);
}

void* kernZeroBytesStream (void* dst, int n) noexcept
{
    if (! avxZeroStreams (n))
        return kernZeroBytes (dst, n);

    Byte* p = static_cast<Byte*> (dst);
    if (const int misalignment = static_cast<int> (address (p) & 63); misalignment != 0)
    {
        const __m256i z = _mm256_setzero_si256();
        store32 (p, z);
        store32 (p + 32, z);
        p += 64 - misalignment;
        n -= 64 - misalignment;
    }
    const __m256i z = _mm256_setzero_si256();
    for (; n >= 64; n -= 64, p += 64)
    {
        _mm256_stream_si256 (reinterpret_cast<__m256i*> (p), z);
        _mm256_stream_si256 (reinterpret_cast<__m256i*> (p + 32), z);
    }
    if (n & 32)
        _mm256_stream_si256 (reinterpret_cast<__m256i*> (p), z), p += 32;
    if (n & 16)
        _mm_stream_si128 (reinterpret_cast<__m128i*> (p), _mm_setzero_si128()), p += 16;
    if (n & 8)
        clear<8> (p), p += 8;
    if (n & 4)
        clear<4> (p), p += 4;
    if (n & 2)
        clear<2> (p), p += 2;
    if (n & 1)
        *p = 0;
    _mm_sfence();
    return dst;
}

void* kernCopyBytes (const void* src, void* dst, int n) noexcept
{
    const Byte* s = static_cast<const Byte*> (src);
    Byte* d = static_cast<Byte*> (dst);
    if (n < 256)
    {
        copyCascade (s, d, n, 128);
        return dst;
    }
    if (const int misalignment = static_cast<int> (address (d) & 31); misalignment != 0)
    {
        store32 (d, load32 (s));
        s += 32 - misalignment;
        d += 32 - misalignment;
        n -= 32 - misalignment;
    }
    const bool downward = n >= 16384;
    if (downward && n % 64 != 0)
    {
        store32 (d + n - 64, load32 (s + n - 64));
        store32 (d + n - 32, load32 (s + n - 32));
        n -= n % 64;
    }
    if ((address (s) & 31) == 0)
    {
        if (downward)
            copyDownward<true> (s, d, n);
        else
            copyToAligned<true> (s, d, n);
    }
    else if (downward)
        copyDownward<false> (s, d, n);
    else if ((address (s) & 15) == 0)
        copyToAligned<false> (s, d, n);
    else
    {
        for (; n >= 64; n -= 64, s += 64, d += 64)
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 16)
                _mm_store_si128 (reinterpret_cast<__m128i*> (d + k), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + k)));
        copyCascade (s, d, n, 32);
    }
    return dst;
}

void kernCopyBytesStream (const void* src, void* dst, int n) noexcept
{
    const Byte* s = static_cast<const Byte*> (src);
    Byte* d = static_cast<Byte*> (dst);
    const auto difference = address (s) ^ address (d);
    const int unit = (difference & 7) == 0 ? 8 : (difference & 3) == 0 ? 4
                                             : (difference & 1) == 0   ? 2
                                                                       : 1;

    // The System V ABI guarantees a clear direction flag at every call, so rep movs runs forward
    // without saving or clearing it.
    std::size_t count = static_cast<std::size_t> (n);
    if (unit > 1)
    {
        const auto head = static_cast<std::size_t> ((unit - (address (d) & (unit - 1))) & (unit - 1));
        const std::size_t first = head < count ? head : count;
        if (first & 1)
            move<1> (s, d), s += 1, d += 1;
        if (first & 2)
            move<2> (s, d), s += 2, d += 2;
        if (first & 4)
            move<4> (s, d), s += 4, d += 4;
        count -= first;
    }
    std::size_t units = count / static_cast<std::size_t> (unit);
    const std::size_t rest = count % static_cast<std::size_t> (unit);
    if (unit == 8)
        asm volatile("rep movsq"
                     : "+D"(d), "+S"(s), "+c"(units)
                     :
                     : "memory");
    else if (unit == 4)
        asm volatile("rep movsl"
                     : "+D"(d), "+S"(s), "+c"(units)
                     :
                     : "memory");
    else if (unit == 2)
        asm volatile("rep movsw"
                     : "+D"(d), "+S"(s), "+c"(units)
                     :
                     : "memory");
    else
        asm volatile("rep movsb"
                     : "+D"(d), "+S"(s), "+c"(units)
                     :
                     : "memory");
    if (rest & 4)
        move<4> (s, d), s += 4, d += 4;
    if (rest & 2)
        move<2> (s, d), s += 2, d += 2;
    if (rest & 1)
        *d = *s;
}

int kernZeroBytesChecked (void* block, int n) noexcept
{
    if (const int status = checkArguments (block, n); status != KernelStatus::ok)
        return status;
    if (n > KernelLimits::avxStreamingZeroBytes)
        kernZeroBytesStream (block, n);
    else
        kernZeroBytes (block, n);
    return KernelStatus::ok;
}

int kernZeroF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    const int bytes = floatByteCount (n);
    if (bytes < 0)
        return KernelStatus::badCount;
    return kernZeroBytesChecked (v, bytes);
}

int kernCopyBytesChecked (const void* src, void* dst, int n) noexcept
{
    if (const int status = checkArguments (src, dst, n); status != KernelStatus::ok)
        return status;
    if (n >= KernelLimits::avxStringCopyBytes)
        kernCopyBytesStream (src, dst, n);
    else
        kernCopyBytes (src, dst, n);
    return KernelStatus::ok;
}
} // namespace kernAvx
