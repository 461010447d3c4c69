/*
 * Gathers the kernel functions and templates of the included headers and arranges their addresses
 * into one OtherTypeKernels record. A set's source calls otherTypeKernelsOf with its kind; flags
 * derived from that kind put either a function or null at each member that not every set has. Two
 * members are chosen by the preprocessor through __AVX__ instead, so the kind passed and the
 * instruction set compiled for have to agree. The call is a constant expression of function
 * addresses, so a record initialised from it is ready before any dynamic initialiser runs. Code
 * that calls through a record must allow for the null members.
 */
#pragma once

// The kernels of OtherTypeKernels.h, written once and compiled by each kernel set's source into
// its own anonymous namespace; only those sources include this file.

#include "dsp/kernels/division/DivisionKernels.h"
#include "dsp/kernels/extrema/ExtremaMembers.h"
#include "dsp/kernels/othertypes/OtherTypeKernels.h"
#include "dsp/kernels/othertypes/OtherTypesDivision.h"
#include "dsp/kernels/othertypes/OtherTypesRoots.h"
#include "dsp/kernels/othertypes/OtherTypesThresholds.h"
#include "dsp/kernels/spectral/MagnitudeMembers.h"
#include "dsp/kernels/spectral/ProductMembers.h"
#include "dsp/kernels/spectral/SpectralKernels.h"
#include "dsp/kernels/statistics/StatisticsKernels.h"
#include "dsp/kernels/statistics/StatisticsMembers.h"
#include "dsp/kernels/threshold/ThresholdMembers.h"
#include "dsp/kernels/transcendental/LogarithmMembers.h"

namespace
{
// Members of the SSE sets that live with their families' kernels.
#if defined(__AVX__)
constexpr decltype (OtherTypeKernels::constDivF32) constDivF32 = nullptr;
// Null by preprocessor rather than by a conditional in the record: a conditional would still name
// the kernel, which would then have to be declared and defined in the AVX build too.
constexpr decltype (OtherTypeKernels::sumBlockedC32) sumBlockedC32 = nullptr;
#else
// Taken from the set's own namespace, not from the anonymous one, so VENDRIL_KERNEL_SET must name
// the set being compiled or the record would point at another set's kernel.
constexpr decltype (OtherTypeKernels::constDivF32) constDivF32 = VENDRIL_KERNEL_SET::kernConstDivF32;
// decltype takes the pointer type from the record, so a kernel whose parameters no longer match
// the member fails to compile here. The member's double out[2] is an ordinary double pointer, and
// the length 2 is not checked.
constexpr decltype (OtherTypeKernels::sumBlockedC32) sumBlockedC32 = VENDRIL_KERNEL_SET::kernSumBlockedC32;
#endif

// Selects which members a record holds; it is a compile-time argument, not a test of the
// processor. SSE2 has no value of its own: the dot products documented for SSE3 and SSE2 are
// filled in for sse3 alone, so an SSE2 record needs that value as well.
enum class KernelSetKind
{
    // Leaves both the SSE-only members and the dot products null.
    avx,
    // Fills the SSE-only members, with divI16Scaled<true> for the 16-bit division, but not the dot
    // products.
    sse4,
    // Fills the SSE-only members and the dot products, with divI16Scaled<false> for the 16-bit
    // division.
    sse3
};

/** The record of a set: the SSE sets hold members the AVX set lacks, SSE3 (and SSE2) a few that
    only they hold, and the SSE4 set divides 16-bit integers by estimates. */
constexpr OtherTypeKernels otherTypeKernelsOf (KernelSetKind kind) noexcept
{
    // estimates matters only inside the SSE-only choice: for avx it is false, yet the outer test
    // already makes divI16Scaled null, so the exact form is not picked by accident.
    const bool withSseOnlyMembers = kind != KernelSetKind::avx, estimates = kind == KernelSetKind::sse4;
    // An equality, not "anything but avx": for sse4 the dot products stay null although the
    // SSE-only members are present, so finding one group says nothing about the other.
    const bool withSse3Members = kind == KernelSetKind::sse3;
    using I16 = std::int16_t;
    using I32 = std::int32_t;
    using I64 = std::int64_t;
    // The entries are matched to the members by position, so their order must follow the
    // declarations in OtherTypeKernels. A swap of differently typed members fails to compile, but
    // neighbours of one type, such as maxF64 and minF64, would be exchanged silently, and a
    // dropped last entry would become null. The flags differ in meaning: in the threshold
    // templates false is Lt and true is Gt, in the extrema true is the maximum, and in
    // sqrtCI16Scaled true is the stable form. dotI16ToI64 and dotI16ToI64Unaligned receive the
    // same function.
    return { withSseOnlyMembers ? absF64 : nullptr,
             withSseOnlyMembers ? absSaturated<std::int16_t> : nullptr,
             withSseOnlyMembers ? absSaturated<std::int32_t> : nullptr,
             withSseOnlyMembers ? lookupU8 : nullptr,
             sumF64,
             sumI16,
             sumCI16,
             roundScaledF64I32,
             roundScaledC64CI32,
             magnitudeCI16Scaled,
             magnitudeSplitI16Scaled,
             withSseOnlyMembers ? sqrtI16Scaled : nullptr,
             withSseOnlyMembers ? sqrtU16Scaled : nullptr,
             withSseOnlyMembers ? sqrtI32I16Scaled : nullptr,
             withSseOnlyMembers ? sqrtI64I16Scaled : nullptr,
             withSseOnlyMembers ? sqrtC64 : nullptr,
             withSseOnlyMembers ? sqrtCI16 : nullptr,
             withSseOnlyMembers ? sqrtCI16Scaled<false> : nullptr,
             withSseOnlyMembers ? sqrtCI16Scaled<true> : nullptr,
             thresholdVal<float, false>,
             thresholdVal<float, true>,
             thresholdVal<double, false>,
             thresholdVal<double, true>,
             thresholdValC64InPlace<false>,
             thresholdValC64InPlace<true>,
             thresholdValCI16<false>,
             thresholdValCI16<true>,
             thresholdC32InPlace,
             thresholdC32,
             thresholdC64,
             thresholdCI16,
             withSseOnlyMembers ? divI32Scaled : nullptr,
             withSseOnlyMembers ? (estimates ? divI16Scaled<true> : divI16Scaled<false>) : nullptr,
             withSseOnlyMembers ? divCI16Scaled : nullptr,
             withSseOnlyMembers ? divConstI16Scaled : nullptr,
             withSseOnlyMembers ? divConstCI16Scaled : nullptr,
             withSseOnlyMembers ? divU8Scaled : nullptr,
             withSseOnlyMembers ? divConstU8Scaled : nullptr,
             withSseOnlyMembers ? constDivU16 : nullptr,
             withSseOnlyMembers ? divI32I16Scaled : nullptr,
             withSseOnlyMembers ? divF64 : nullptr,
             withSseOnlyMembers ? divC64 : nullptr,
             withSseOnlyMembers ? divC32 : nullptr,
             withSseOnlyMembers ? sqrtF64 : nullptr,
             withSseOnlyMembers ? sqrtC32 : nullptr,
             constDivF32,
             minEveryF32,
             extremumOf<true, double>,
             extremumOf<false, double>,
             extremumOf<true, std::int16_t>,
             extremumOf<false, std::int16_t>,
             withSseOnlyMembers ? extremumWithIndexF64<true> : nullptr,
             withSseOnlyMembers ? extremumWithIndexF64<false> : nullptr,
             withSseOnlyMembers ? blockExtremumI16<true> : nullptr,
             withSseOnlyMembers ? blockExtremumI16<false> : nullptr,
             withSseOnlyMembers ? findFirstI16 : nullptr,
             thresholdValReal<double, false>,
             thresholdValReal<double, true>,
             thresholdValRealInPlace<double, false>,
             thresholdValRealInPlace<double, true>,
             thresholdValI16<false>,
             thresholdValI16<true>,
             thresholdLtValGtValRealInPlace<float, std::uint32_t>,
             thresholdLtValGtValReal<float, std::uint32_t>,
             thresholdLtValGtValRealInPlace<double, std::uint64_t>,
             thresholdLtValGtValReal<double, std::uint64_t>,
             thresholdLtValGtValIntInPlace<std::int16_t, std::uint16_t>,
             thresholdLtValGtValInt<std::int16_t, std::uint16_t>,
             thresholdLtValGtValIntInPlace<std::int32_t, std::uint32_t>,
             thresholdLtValGtValInt<std::int32_t, std::uint32_t>,
             thresholdI32InPlace<false>,
             thresholdI32<false>,
             thresholdI32InPlace<true>,
             thresholdI32<true>,
             withSseOnlyMembers ? thresholdF32InPlace : nullptr,
             withSseOnlyMembers ? thresholdF32 : nullptr,
             thresholdF64InPlace,
             thresholdF64,
             thresholdI16,
             thresholdLtAbsReal<float, std::uint32_t>,
             withSseOnlyMembers ? thresholdGtAbsReal<float> : nullptr,
             thresholdLtAbsReal<double, std::uint64_t>,
             withSseOnlyMembers ? thresholdGtAbsReal<double> : nullptr,
             thresholdLtAbsInt<std::int16_t, std::uint16_t>,
             thresholdGtAbsInt<std::int16_t>,
             thresholdLtAbsInt<std::int32_t, std::uint32_t>,
             thresholdGtAbsInt<std::int32_t>,
             mulC32OutOfPlace,
             withSse3Members ? dotInto<double, float, float> : nullptr,
             withSse3Members ? dotRealComplex<double, float, float> : nullptr,
             withSse3Members ? dotComplex<double, float, float> : nullptr,
             withSse3Members ? dotRealComplex<float, float, float> : nullptr,
             withSse3Members ? dotComplex<float, float, float> : nullptr,
             withSse3Members ? dotInto<double, double, double> : nullptr,
             withSse3Members ? dotRealComplex<double, double, double> : nullptr,
             withSse3Members ? dotComplex<double, double, double> : nullptr,
             withSse3Members ? dotFactor<I32, I32> : nullptr,
             withSse3Members ? dotPairFactor<dotRealComplex<double, I32, I32>> : nullptr,
             withSse3Members ? dotPairFactor<dotComplex<double, I32, I32>> : nullptr,
             withSse3Members ? dotFactor<I16, I32> : nullptr,
             withSse3Members ? dotInto<I64, I16, I16> : nullptr,
             withSse3Members ? dotInto<I64, I16, I16> : nullptr,
             withSse3Members ? dotRealComplex<I64, I16, I16> : nullptr,
             withSse3Members ? dotComplex<I64, I16, I16> : nullptr,
             VENDRIL_KERNEL_SET::kernPhaseSplitF32,
             withSseOnlyMembers ? magnitudeSplitF32 : nullptr,
             withSseOnlyMembers ? magnitudeC64 : nullptr,
             withSseOnlyMembers ? magnitudeSplitF64 : nullptr,
             withSseOnlyMembers ? magnitudeCI16F32 : nullptr,
             withSseOnlyMembers ? magnitudeCI32Scaled : nullptr,
             sumBlockedC32,
             withSseOnlyMembers ? complexSumsInDouble<float> : nullptr,
             withSseOnlyMembers ? complexSumsInDouble<double> : nullptr,
             withSseOnlyMembers ? stdDevF64 : nullptr,
             withSseOnlyMembers ? stdDevI16Scaled : nullptr,
             withSseOnlyMembers ? lnF32OutOfPlace : nullptr,
             lnF64,
             lnF64F32,
             scaleFactorF32,
             lnI32Scaled,
             lnI32ScaledInPlace,
             lnToI16Scaled<I32>,
             lnToI16Scaled<I16>,
             lnI16ScaledInPlace };
}
} // namespace
