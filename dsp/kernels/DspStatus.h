#pragma once

/** Status codes of the DSP layers: one set for the objects of the vector and time-stretch layers,
    and the kernel library's own codes where their meaning differs. Success is 0 in both. */

/** Status codes of the vector layer's factories and objects and of every operation of the
    time-stretch engines, their resamplers and ring buffers. Refusals are large positive codes;
    -1 means "not enough input yet" (or, for V3 engines, an output block larger than the one given
    at creation). */
namespace DspStatus
{
constexpr int ok = 0;
constexpr int needsInput = -1;
/** Out of memory, or an initialisation or internal component the object depends on failed. */
constexpr int outOfMemory = 1000001;
/** A core option the channel layout does not allow. */
constexpr int optionRefused = 5000002;
/** An argument was refused: a bad size, block size, mode or factor, a null object or engine, an
    object of another level or an input block size. */
constexpr int badArgument = 5000003;
/** A sample rate outside the limits of the time-stretch engines (StretchLimits). */
constexpr int badSampleRate = 5000004;
constexpr int badChannelCount = 5000005;
} // namespace DspStatus

/** Status codes of the kernel library's validating entry points and processor queries.
    Zero is success, negative codes are errors that leave every output unwritten, positive codes
    are warnings that leave every result written. */
namespace KernelStatus
{
constexpr int ok = DspStatus::ok;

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
