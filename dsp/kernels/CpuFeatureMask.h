#pragma once

#include "dsp/kernels/CpuidSource.h"

#include <cstdint>

/** Bits of the processor-feature mask. */
namespace CpuFeature
{
constexpr std::uint64_t mmx = 1u << 0;
constexpr std::uint64_t sse = 1u << 1;
constexpr std::uint64_t sse2 = 1u << 2;
constexpr std::uint64_t sse3 = 1u << 3;
constexpr std::uint64_t ssse3 = 1u << 4;
constexpr std::uint64_t movbe = 1u << 5;
constexpr std::uint64_t sse41 = 1u << 6;
constexpr std::uint64_t sse42 = 1u << 7;
constexpr std::uint64_t avx = 1u << 8;
/** AVX reported, OSXSAVE set and the operating system saves the SSE and AVX register state. */
constexpr std::uint64_t avxUsable = 1u << 9;
constexpr std::uint64_t aes = 1u << 10;
constexpr std::uint64_t carrylessMultiply = 1u << 11;
/** Family 0xB only: bit 1 of EDX of cpuid leaf 0x20000001. */
constexpr std::uint64_t familyBExtension = 1u << 12;
constexpr std::uint64_t rdrand = 1u << 13;
constexpr std::uint64_t f16c = 1u << 14;
} // namespace CpuFeature

/** Bit `bit` of a register. */
constexpr bool registerBit (std::uint32_t value, int bit) noexcept
{
    return ((value >> bit) & 1u) != 0;
}

/** True when leaf 1 reports AVX and OSXSAVE and XGETBV(0) has bits 1 (SSE state) and 2 (AVX
    state) set. XGETBV is only executed when OSXSAVE is reported, as the instruction faults
    otherwise. */
bool isAvxStateSaved (const CpuidSource& cpu, const CpuidRegisters& leaf1);

/** The feature mask built from cpuid leaf 1, XGETBV and, for family 0xB, leaf 0x20000001. */
std::uint64_t computeCpuFeatureMask (const CpuidSource& cpu);
