/*
 * Screens FFT sizes and window types before an object is built, and finds orders by counting up.
 */
#include "dsp/vector/fft/FftRequest.h"

#include "dsp/vector/fft/FftWindow.h"

namespace
{
bool isPowerOfTwo (int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

int fftOrderOf (int n) noexcept
{
    int order = 0;
    while (order < 31 && (1u << order) < static_cast<unsigned> (n))
        ++order;
    return order;
}

bool isValidFftRequest (int blockLength, int zeroPadFactor, int windowType) noexcept
{
    // The positive check on blockLength runs first, so the division is valid and no product can
    // overflow.
    return isPowerOfTwo (blockLength) && blockLength % 4 == 0 && isPowerOfTwo (zeroPadFactor)
           && zeroPadFactor <= largestFftSize / blockLength && FftWindowType::isValid (windowType);
}
