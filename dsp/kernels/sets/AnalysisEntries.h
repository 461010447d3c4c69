#pragma once

#include "dsp/kernels/sets/KernelSetNamespace.h"

/** The validating entries of the transcendental, spectral, extremum and statistics kernels of the
    set being compiled, which its KernelSet record lists (see KernelSet.h for their contracts). */
namespace VENDRIL_KERNEL_SET
{
int kernExpF32Checked (float* v, int n) noexcept;
int kernLnF32Checked (float* v, int n) noexcept;
int kernMeanF32Checked (const float* v, int n, float* out, int hint) noexcept;
int kernStdDevF32Checked (const float* v, int n, float* out, int hint) noexcept;
int kernMaxIndxF32Checked (const float* v, int n, float* value, int* index) noexcept;
int kernMinIndxF32Checked (const float* v, int n, float* value, int* index) noexcept;
int kernMaxF32Checked (const float* v, int n, float* value) noexcept;
int kernMinF32Checked (const float* v, int n, float* value) noexcept;
int kernMaxEveryF32Checked (const float* src, float* dst, int n) noexcept;
int kernMagnitudeC32Checked (const float* in, float* out, int count) noexcept;
int kernPhaseC32Checked (const float* in, float* out, int count) noexcept;
int kernDotProdF32Checked (const float* a, const float* b, int n, float* out) noexcept;
int kernMulPackedChecked (const float* src, float* dst, int m) noexcept;
int kernSinCosF32Checked (const float* in, float* sinOut, float* cosOut, int n) noexcept;
int kernWrapPhaseF32Checked (const float* in, float* out, int n) noexcept;
int kernAddProductPackedChecked (const float* a, const float* b, float* dst, int pairs) noexcept;
} // namespace VENDRIL_KERNEL_SET
