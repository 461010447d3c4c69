/*
 * Completes the set's validating entries and gathers them in entryPoints, the table of function
 * pointers that represents the set. The entries here check their arguments, run a kernel and, for
 * division and square root, turn its nonzero return into a warning. Which entries are defined here
 * depends on __AVX__; the table takes the remaining names from the included headers.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/division/DivisionKernels.h"
#include "dsp/kernels/memory/MemoryKernels.h"
#include "dsp/kernels/sets/AnalysisEntries.h"
#include "dsp/kernels/sets/ArgumentCheck.h"
#include "dsp/kernels/sets/KernelSet.h"
#include "dsp/kernels/threshold/ThresholdKernels.h"

#if defined(__AVX__)
#include "dsp/kernels/arith/AvxArithmetic.h"
#include "dsp/kernels/memory/AvxMemoryKernels.h"
#else
#include "dsp/kernels/arith/SseArithmetic.h"
#endif

// The validating entries and the record of every set: EntriesSse4.cpp, EntriesSse2.cpp and
// EntriesAvx.cpp include this file, so each set compiles it with its own instructions.
namespace VENDRIL_KERNEL_SET
{
namespace
{
int kernThresholdLtF32Checked (float* v, int n, float level, float value) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    // The kernel takes level and value by address, so the by-value parameters serve as their
    // storage.
    kernThresholdLtValF32 (v, v, n, &level, &value);
    return KernelStatus::ok;
}

// dst may be the dividend itself: kernDivideF32Checked depends on that, so the loop has to keep
// supporting it.
int kernDivF32Checked (const float* divisor, const float* dividend, float* dst, int n) noexcept
{
    if (const int status = checkArguments (divisor, dividend, dst, n); status != KernelStatus::ok)
        return status;
    // The status is formed after the loop has returned, so zeroDivisor is a warning about finished
    // work, not a refusal.
    return kernDivLoopF32 (divisor, dividend, dst, n) != 0 ? KernelStatus::zeroDivisor : KernelStatus::ok;
}

// Divides dst by src, not the reverse: src[i] = 4 and dst[i] = 2 leave about 0.5 in dst[i].
int kernDivideF32Checked (const float* src, float* dst, int n) noexcept
{
    // The destination is the dividend; the division entry checks both in the same order.
    return kernDivF32Checked (src, dst, dst, n);
}

int kernSqrtF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    return kernSqrtLoopF32 (v, v, n) != 0 ? KernelStatus::negativeSquareRoot : KernelStatus::ok;
}

#if ! defined(__AVX__)
int kernThresholdGtF32Checked (float* v, int n, float level, float value) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    kernThresholdGtValF32 (v, v, n, &level, &value);
    return KernelStatus::ok;
}

int kernAbsF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    kernAbsF32 (v, v, n);
    return KernelStatus::ok;
}
#endif
} // namespace

#if defined(__AVX__)
// Initialisation is positional and must follow the member order of KernelSet. Neighbours such as
// add and subtract have the same type, so swapping them would still compile. A new member needs
// its entry in both this table and the SSE one.
const KernelSet entryPoints = {
    VENDRIL_KERNEL_SET_NAME, VENDRIL_KERNEL_SET_FEATURES,
    kernZeroF32Checked, kernZeroBytesChecked, kernCopyBytesChecked,
    kernThresholdLtF32Checked, kernThresholdGtF32Checked,
    kernAddConstF32Checked, kernScaleF32Checked, kernAddF32Checked, kernSubF32Checked, kernMulF32Checked, kernAddProductF32Checked,
    kernDivideF32Checked, kernDivF32Checked, kernSqrtF32Checked, kernAbsF32Checked,
    kernExpF32Checked, kernLnF32Checked, kernMeanF32Checked, kernStdDevF32Checked,
    kernMaxIndxF32Checked, kernMinIndxF32Checked, kernMaxF32Checked, kernMinF32Checked, kernMaxEveryF32Checked,
    kernMagnitudeC32Checked, kernPhaseC32Checked, kernDotProdF32Checked, kernMulPackedChecked,
    kernSinCosF32Checked, kernWrapPhaseF32Checked, kernAddProductPackedChecked
};
#else
// n counts bytes, and a length of 0 is refused as badCount rather than treated as an empty copy.
int kernCopyBytesChecked (const void* src, void* dst, int n) noexcept
{
    if (const int status = checkArguments (src, dst, n); status != KernelStatus::ok)
        return status;
    kernCopyBytes (src, dst, n);
    return KernelStatus::ok;
}

// The kernSse names are qualified because those entries live outside this set's namespace; the
// unqualified ones are found from within it.
const KernelSet entryPoints = {
    VENDRIL_KERNEL_SET_NAME, VENDRIL_KERNEL_SET_FEATURES,
    kernSse::kernZeroF32Checked, kernSse::kernZeroBytesChecked, kernCopyBytesChecked,
    kernThresholdLtF32Checked, kernThresholdGtF32Checked,
    kernSse::kernAddConstF32Checked, kernSse::kernScaleF32Checked, kernSse::kernAddF32Checked, kernSse::kernSubF32Checked,
    kernSse::kernMulF32Checked, kernSse::kernAddProductF32Checked,
    kernDivideF32Checked, kernDivF32Checked, kernSqrtF32Checked, kernAbsF32Checked,
    kernExpF32Checked, kernLnF32Checked, kernMeanF32Checked, kernStdDevF32Checked,
    kernMaxIndxF32Checked, kernMinIndxF32Checked, kernMaxF32Checked, kernMinF32Checked, kernMaxEveryF32Checked,
    kernMagnitudeC32Checked, kernPhaseC32Checked, kernDotProdF32Checked, kernMulPackedChecked,
    kernSinCosF32Checked, kernWrapPhaseF32Checked, kernAddProductPackedChecked
};
#endif
} // namespace VENDRIL_KERNEL_SET
