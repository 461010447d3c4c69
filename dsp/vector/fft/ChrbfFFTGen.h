#pragma once

#include "dsp/vector/fft/ChrbfFFT_If.h"

/** The FFT object of the plain level: the portable real FFT, in place on the caller's output.
    Its tables are built during the first transform, so that transform must not run on two
    threads at once. */
class ChrbfFFTGen final : public ChrbfFFT_If
{
public:
    ChrbfFFTGen (int blockLength, int zeroPadFactor, int windowType) noexcept;
    ~ChrbfFFTGen() override;

    int forward (float* out, const float* in) override;
    /** out must hold fftSize floats; out[0 .. blockLength − 1] is the result. */
    int inverse (float* out, const float* in) override;
    int initKernel() override { return 0; }
    void releaseKernel() override {}
    int init() override;

    int getFftSize() const noexcept { return fftSize; }
    int getBlockLength() const noexcept { return blockLength; }
    const float* getWindow() const noexcept { return window; }

private:
    int fftSize;
    int blockLength;
    float* window = nullptr;
    int* bitReversalArea = nullptr;
    float* twiddleTable = nullptr;
    int windowType;
};

/** Operation 34 of the plain level: createFftObject for ChrbfFFTGen. */
int createFft_gen (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType);

/** Operation 35 of the plain level: destroyFftObject for ChrbfFFTGen. */
int destroyFft_gen (ChrbfFFT_If** p);
