#pragma once

#include <cstdint>

/** The NaN patterns that the division kernels store for 0/0 and NaN/0. The AVX pattern has the
    quiet bit clear, as the AVX division has always written it. */
constexpr std::uint32_t avxZeroDivisorNan = 0x7FBFFFFF;
constexpr std::uint32_t sseZeroDivisorNan = 0x7FC00000;

/** The quotient stored for a divisor equal to ±0: +∞ for a dividend above zero, −∞ below zero,
    else (zero or NaN) the NaN with the bits nanBits. */
float zeroDivisorQuotient (float dividend, std::uint32_t nanBits) noexcept;
