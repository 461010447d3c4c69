/*
 * Converts between split and packed spectra, conjugates and adds packed ones, and frees float
 * blocks, with one implementation for all levels.
 */
#include "dsp/vector/ops/SharedVectorOps.h"

#include "dsp/vector/DspMemory.h"
#include "dsp/vector/VectorOps.h"

void freeFloats_all (float** p)
{
    if (*p != nullptr)
        dspFree (*p);
    *p = nullptr;
}

int packSplitComplex_all (float* packed, const float* re, const float* im, int n)
{
    const int half = n / 2;
    packed[0] = re[0];
    packed[1] = re[half];
    // im has no entry for DC, so bin k is at im[k − 1]. For n = 8, bins 1 to 3 fill packed[2] to
    // packed[7].
    for (int k = 1; k < half; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
    return 0;
}

int unpackToSplitComplex_all (float* re, float* im, const float* packed, int n)
{
    const int half = n / 2;
    for (int k = 1; k < half; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
    re[0] = packed[0];
    re[half] = packed[1];
    return 0;
}

int addComplex_all (float* dst, const float* src, int pairs)
{
    // Adding complex values is adding their floats, pair 0 included.
    return vectorOps().add (dst, src, 2 * pairs);
}

void noOperation() {}

int conjugatePacked_all (float* spectrum, int n)
{
    for (int k = 1; k < n / 2; ++k)
        spectrum[2 * k + 1] = -spectrum[2 * k + 1];
    return 0;
}
