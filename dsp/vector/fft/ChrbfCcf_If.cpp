/*
 * Correlates two signals in the frequency domain: both are copied into zero-padded buffers,
 * transformed, multiplied with one spectrum conjugated, and transformed back in place. The buffers
 * belong to the object and are overwritten by each process call, so one object must not run on two
 * threads at once. init must succeed before process; the factory takes care of that order.
 */
#include "dsp/vector/fft/ChrbfCcf_If.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/vector/DspObjectFactory.h"
#include "dsp/vector/VectorOps.h"
#include "dsp/vector/fft/ChrbfFFT_If.h"
#include "dsp/vector/fft/FftRequest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Twice the longest input leaves room for all lags without wrap-around: maxLength 100 gives 256,
// while two signals of 100 samples have 199 lags.
int correlationFftSize (int maxLength) noexcept
{
    int size = 1;
    while (size < 2 * maxLength)
        size *= 2;
    return size;
}
} // namespace

ChrbfCcf_If::ChrbfCcf_If (int maxLength, int normaliseValues) noexcept
    : fftSize (correlationFftSize (maxLength)), normalise (normaliseValues), ops (&vectorOps())
{
}

ChrbfCcf_If::~ChrbfCcf_If()
{
    // ops is the table captured at construction, so the memory goes back through the level that
    // made it even if another level has been selected since.
    if (fft != nullptr)
        ops->destroyFft (&fft);
    ops->freeFloats (&buffers[0]);
    ops->freeFloats (&buffers[1]);
}

int ChrbfCcf_If::init()
{
    // The pad factor is 1 because process pads the buffers itself.
    const int status = ops->createFft (&fft, fftSize, 1, 0);
    if (status != DspStatus::ok)
        return status;
    buffers[0] = ops->allocFloats (fftSize);
    buffers[1] = ops->allocFloats (fftSize);
    return DspStatus::ok;
}

float ChrbfCcf_If::normalisationFactor (int lengthX, int lengthY) const
{
    if (lengthX < 2 || lengthY < 2)
        return 0.0f;

    float sigmaX = 0.0f, sigmaY = 0.0f;
    ops->stdDev (buffers[0], &sigmaX, lengthX);
    ops->stdDev (buffers[1], &sigmaY, lengthY);
    const float factor = 1.0f / (static_cast<float> (std::min (lengthX, lengthY)) * sigmaX * sigmaY);
    return std::isfinite (factor) ? factor : 0.0f;
}

int ChrbfCcf_If::process (float* out, const float* x, const float* y, const int lengths[2])
{
    const int lengthX = lengths[0], lengthY = lengths[1];
    const int shorter = std::min (lengthX, lengthY);
    float* bx = buffers[0];
    float* by = buffers[1];

    ops->zeroFloats (bx, fftSize);
    ops->zeroFloats (by, fftSize);
    std::memcpy (bx, x, static_cast<std::size_t> (lengthX) * sizeof (float));
    std::memcpy (by, y, static_cast<std::size_t> (lengthY) * sizeof (float));
    // The factor must be computed here, while the buffers still hold the samples; the transforms
    // below overwrite them.
    const float normalisation = normalise != 0 ? normalisationFactor (lengthX, lengthY) : 1.0f;

    fft->forward (bx, bx);
    fft->forward (by, by);
    // Conjugating the spectrum of y turns the product from a convolution into a correlation.
    ops->conjugatePacked (by, fftSize);
    ops->multiplyComplexPacked (bx, by, fftSize / 2);
    // Cancels the gain of fftSize that a forward and inverse transform leave together.
    ops->scale (bx, 1.0f / static_cast<float> (fftSize), fftSize);
    if (normalise != 0)
        ops->scale (bx, normalisation, fftSize);
    fft->inverse (bx, bx);

    // Circular result: lag k ≥ 0 at index k, lag −k at index fftSize − k.
    if (out != nullptr)
    {
        // Lengths 5 and 3 with fftSize 16 give two negative lags, read from indices 14 and 15,
        // followed by five values from index 0 for lags 0 to 4.
        const std::size_t negativeLags = static_cast<std::size_t> (shorter - 1);
        std::memcpy (out, bx + fftSize - shorter + 1, negativeLags * sizeof (float));
        std::memcpy (out + negativeLags, bx,
                     static_cast<std::size_t> (lengthX + lengthY - shorter) * sizeof (float));
    }

    ops->maxWithIndex (bx, &peakValue, &peakIndex, fftSize / 2);
    const int position = peakIndex + fftSize - shorter + 1;
    peakIndex = position % fftSize;
    return position / fftSize;
}

int createCrossCorrelation_all (ChrbfCcf_If** out, int maxLength, int normalise)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    // Halving the limit instead of doubling maxLength avoids an integer overflow on huge requests.
    if (maxLength < 1 || maxLength > largestFftSize / 2)
        return DspStatus::badArgument;

    return makeInitialisedObject<ChrbfCcf_If> (out, maxLength, normalise);
}

int destroyCrossCorrelation_all (ChrbfCcf_If** p)
{
    return destroyProEngine (p);
}
