/*
 * Runs the portable real FFT directly in the caller's output array, after zero padding and an
 * optional window on the way forward. Both directions therefore need fftSize floats in out, even
 * when a block is shorter. init must come first, since it allocates the window and the two tables
 * passed to each transform.
 */
#include "dsp/vector/fft/ChrbfFFTGen.h"

#include "dsp/vector/fft/FftFactory.h"
#include "dsp/vector/fft/FftWindow.h"
#include "dsp/vector/fft/PortableRealFft.h"
#include "dsp/vector/ops/PortableVectorOps.h"
#include "dsp/vector/ops/SharedVectorOps.h"

#include <cstring>

ChrbfFFTGen::ChrbfFFTGen (int length, int zeroPadFactor, int type) noexcept
    : fftSize (length * zeroPadFactor), blockLength (length), windowType (type)
{
}

ChrbfFFTGen::~ChrbfFFTGen()
{
    freeFloats_all (&window);
    dspFree (bitReversalArea);
    dspFree (twiddleTable);
}

int ChrbfFFTGen::init()
{
    window = allocFloats_gen (blockLength);
    bitReversalArea = static_cast<int*> (
        dspAlloc (static_cast<std::size_t> (realFftBitReversalInts (fftSize)) * sizeof (int), 8));
    twiddleTable = static_cast<float*> (
        dspAlloc (static_cast<std::size_t> (realFftTwiddleFloats (fftSize)) * sizeof (float), 8));
    // The first transform builds the tables when it finds 0 here. dspAlloc leaves memory
    // uninitialised, so a stray value could pass for finished tables.
    bitReversalArea[0] = 0;
    buildWindow (window, blockLength, windowType);
    return initKernel();
}

int ChrbfFFTGen::forward (float* out, const float* in)
{
    if (out != in)
        std::memmove (out, in, static_cast<std::size_t> (blockLength) * sizeof (float));
    // Clears the padding on each call, as out belongs to the caller and may hold old data.
    zeroFloats_gen (out + blockLength, fftSize - blockLength);
    if (windowType != FftWindowType::rectangular)
        multiply_gen (out, window, blockLength);
    realFft (fftSize, 1, out, bitReversalArea, twiddleTable);
    return 0;
}

int ChrbfFFTGen::inverse (float* out, const float* in)
{
    if (out != in)
        std::memmove (out, in, static_cast<std::size_t> (fftSize) * sizeof (float));
    realFft (fftSize, -1, out, bitReversalArea, twiddleTable);
    // Doubling brings the round-trip gain to fftSize, the factor that ChrbfCcf_If divides out.
    // Samples past blockLength stay unscaled.
    scale_gen (out, 2.0f, blockLength);
    return 0;
}

int createFft_gen (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType)
{
    return createFftObject<ChrbfFFTGen> (out, blockLength, zeroPadFactor, windowType);
}

int destroyFft_gen (ChrbfFFT_If** p)
{
    return destroyFftObject<ChrbfFFTGen> (p);
}
