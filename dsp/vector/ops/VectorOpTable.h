#pragma once

class ChrbfFFT_If;
class ChrbfCcf_If;

/** The vector operations of one processor level, reached by all DSP code through vectorOps().

    Conventions of every operation: floats are 32-bit IEEE, counts are signed 32-bit ints, arrays
    belong to the caller, in-place operations overwrite their first array; arrays are the same
    array or disjoint (only the plain level runs partly overlapping ones in index order). A
    packed spectrum of an n-point real FFT is n floats: element 0 the DC value, element 1 the
    Nyquist value, then the real and imaginary parts of bins 1 to n/2 − 1; a pair count counts the
    (2k, 2k + 1) pairs of such a spectrum, pair 0 being (DC, Nyquist). The int results of operations 2 to 32 are
    statuses that no caller needs to read: 0 at the plain level, the status of the level's
    validating entry point at the processor levels.

    The slots are numbered 0 to 37 in declaration order; `filled` stands in the place of 33. */
struct VectorOpTable
{
    /** 0: a new uninitialised block of n floats aligned for the level (8, 16 or 32 bytes). Never
        null; throws DspBadAlloc when memory is short or n is negative. */
    float* (*allocFloats) (int n);
    /** 1: frees *p when it is not null, then sets *p to null. */
    void (*freeFloats) (float** p);
    /** 2: v[i] = 0. */
    int (*zeroFloats) (float* v, int n);
    /** 3: the largest value and its index. Plain level: starts at −1e37, index 0, and keeps the
        last of equal maxima; processor levels: no floor, first of equal maxima. */
    int (*maxWithIndex) (const float* v, float* maxOut, int* indexOut, int n);
    /** 4: the smallest value and its index (first of equal minima; plain level starts at 1e37). */
    int (*minWithIndex) (const float* v, float* minOut, int* indexOut, int n);
    /** 5: the arithmetic mean. */
    int (*mean) (const float* v, float* out, int n);
    /** 6: the standard deviation with divisor n − 1. */
    int (*stdDev) (const float* v, float* out, int n);
    /** 7: dst[i] = max(dst[i], src[i]); at the plain level src wins ties and NaN comparisons, at
        the processor levels dst keeps its value. */
    int (*maxElementwise) (float* dst, const float* src, int n);
    /** 8: dst[i] += src[i]. */
    int (*add) (float* dst, const float* src, int n);
    /** 9: v[i] += c (processor levels: c == 0 leaves v untouched, −0 included). */
    int (*addScalar) (float* v, float c, int n);
    /** 10: dst[i] −= src[i]. */
    int (*subtract) (float* dst, const float* src, int n);
    /** 11: dst[i] *= src[i] (also on packed spectra, value by value). */
    int (*multiply) (float* dst, const float* src, int n);
    /** 12: v[i] *= c (processor levels: c == 1 leaves v untouched, c == 0 writes +0 over
        everything, ∞ and NaN included). */
    int (*scale) (float* v, float c, int n);
    /** 13: dst[i] /= src[i] (IEEE results for zero divisors). */
    int (*divide) (float* dst, const float* src, int n);
    /** 14: dst[i] += a[i] · b[i]. */
    int (*multiplyAdd) (float* dst, const float* a, const float* b, int n);
    /** 15: v[i] = |v[i]| (the sign bit cleared). */
    int (*absolute) (float* v, int n);
    /** 16: v[i] = e^v[i]. */
    int (*exponential) (float* v, int n);
    /** 17: v[i] = √v[i]. */
    int (*squareRoot) (float* v, int n);
    /** 18: values below level become floorValue, then v[i] = ln v[i]. */
    int (*logClamped) (float* v, float level, float floorValue, int n);
    /** 19: *out = Σ a[i] · b[i]. */
    int (*dotProduct) (const float* a, const float* b, float* out, int n);
    /** 20: v[i] = value where v[i] < level (processor levels: NaN elements too). */
    int (*thresholdBelow) (float* v, float level, float value, int n);
    /** 21: v[i] = value where v[i] > level. */
    int (*thresholdAbove) (float* v, float level, float value, int n);
    /** 22: split arrays (re: n/2 + 1 values, im: n/2 − 1 values) into a packed spectrum of n floats. */
    int (*packSplitComplex) (float* packed, const float* re, const float* im, int n);
    /** 23: a packed spectrum of n floats into split arrays. */
    int (*unpackToSplitComplex) (float* re, float* im, const float* packed, int n);
    /** 24: dst += src over 2 · pairs floats. */
    int (*addComplex) (float* dst, const float* src, int pairs);
    /** 25: dst = dst · src on packed spectra (pair 0 value by value). */
    int (*multiplyComplexPacked) (float* dst, const float* src, int pairs);
    /** 26: does nothing. */
    void (*noOperation)();
    /** 27: out[k] = the phase of bin k, out[0] = π. out may be the spectrum. The plain level gives
        π/2 for every bin on the imaginary axis, the processor levels ±π/2 by its sign. */
    int (*phase) (float* out, const float* spectrum, int pairs);
    /** 28: dst += a · b on packed spectra (pair 0 value by value). */
    int (*multiplyAddComplexPacked) (float* dst, const float* a, const float* b, int pairs);
    /** 29: out[k] = the magnitude of bin k, out[0] = |DC|. out may be the spectrum. */
    int (*magnitude) (float* out, const float* spectrum, int pairs);
    /** 30: negates the imaginary parts of pairs 1 to n/2 − 1 of an n-float packed spectrum. */
    int (*conjugatePacked) (float* spectrum, int n);
    /** 31: out[i] = in[i] wrapped into (−π, π]; out may be in. */
    int (*wrapPhase) (float* out, const float* in, int n);
    /** 32: sinOut[i] = sin in[i], cosOut[i] = cos in[i]. */
    int (*sinCos) (float* sinOut, float* cosOut, const float* in, int n);

    /** True for a table that a selection has filled. */
    bool filled;

    /** 34: makes an FFT object of the level's class; returns a DspStatus. */
    int (*createFft) (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType);
    /** 35: destroys an FFT object of the level's class and nulls *p; returns a DspStatus. */
    int (*destroyFft) (ChrbfFFT_If** p);
    /** 36: makes a cross-correlator; returns a DspStatus. */
    int (*createCrossCorrelation) (ChrbfCcf_If** out, int maxLength, int normalise);
    /** 37: deletes a cross-correlator and nulls *p; DspStatus::badArgument when *p is null. */
    int (*destroyCrossCorrelation) (ChrbfCcf_If** p);
};
