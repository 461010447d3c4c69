#include "dsp/kernels/division/MxcsrGuard.h"

#include <xmmintrin.h>

namespace
{
constexpr unsigned allMasks = 0x1F80;
constexpr unsigned flagsButPrecision = 0x1F;
constexpr unsigned precisionFlag = 0x20;
/** Denormal, overflow, underflow and precision flags: raised in the call, they stay raised. */
constexpr unsigned keptFlags = 0x3A;
} // namespace

MxcsrGuard::MxcsrGuard() noexcept : saved (_mm_getcsr())
{
    if ((saved & allMasks) != allMasks)
        _mm_setcsr ((saved | allMasks) & ~flagsButPrecision);
}

MxcsrGuard::~MxcsrGuard()
{
    const unsigned current = _mm_getcsr();
    if (((current ^ saved) & ~precisionFlag) != 0)
        _mm_setcsr ((saved & ~keptFlags) | (current & keptFlags));
}
