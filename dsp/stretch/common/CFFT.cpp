/*
 * Owns one FFT object that the vector table creates and destroys, and forwards transforms to it;
 * without one they return badArgument.
 */
#include "dsp/stretch/common/CFFT.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/vector/VectorOps.h"
#include "dsp/vector/fft/ChrbfFFT_If.h"

namespace
{
constexpr int noZeroPadding = 1;
constexpr int rectangularWindow = 0;
} // namespace

CFFT::~CFFT()
{
    destroy();
}

int CFFT::init (int fftSize)
{
    // Destroying first means a refused size leaves no FFT and size 0, not the earlier object.
    destroy();
    const int status = vectorOps().createFft (&fft, fftSize, noZeroPadding, rectangularWindow);
    if (status != DspStatus::ok)
    {
        fft = nullptr;
        // Every failure status other than a refused argument is reported as outOfMemory.
        return status == DspStatus::badArgument ? DspStatus::badArgument : DspStatus::outOfMemory;
    }
    size = fftSize;
    return DspStatus::ok;
}

int CFFT::forward (float* spectrum, const float* time)
{
    return fft != nullptr ? fft->forward (spectrum, time) : DspStatus::badArgument;
}

int CFFT::inverse (float* time, const float* spectrum)
{
    return fft != nullptr ? fft->inverse (time, spectrum) : DspStatus::badArgument;
}

void CFFT::destroy() noexcept
{
    if (fft != nullptr)
        vectorOps().destroyFft (&fft);
    fft = nullptr;
    size = 0;
}
