#pragma once

/** Status codes of the kernel library's validating entry points and processor queries.
    Zero is success, negative codes are errors that leave every output unwritten, positive codes
    are warnings that leave every result written. */
namespace KernelStatus
{
constexpr int ok = 0;

constexpr int badCount = -6;
constexpr int nullPointer = -8;
constexpr int allocationFailed = -9;
constexpr int badFftOrder = -15;
constexpr int badFftFlag = -16;
constexpr int fftSpecNotInitialised = -17;

constexpr int negativeSquareRoot = 3;
constexpr int zeroDivisor = 6;
constexpr int logOfZero = 7;
constexpr int logOfNegative = 8;
constexpr int infiniteSinCosInput = 19;

/** The largest cache size cannot be asked for: not an Intel processor, or too few cpuid leaves. */
constexpr int cacheQueryUnsupported = 36;
/** The processor answered, but no data or unified cache size was found. */
constexpr int cacheSizeNotFound = 37;
/** The cached cache-size answer has not been computed yet. */
constexpr int notYetComputed = 1;
} // namespace KernelStatus
