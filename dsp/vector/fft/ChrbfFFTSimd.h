#pragma once

#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/kernels/fft/RfftSpec.h"
#include "dsp/kernels/sets/KernelSet.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/fft/ChrbfFFT_If.h"

#include <cstdint>

/** The FFT object of a processor level: its real-FFT entry points over the level's kernels, on a
    record built once in init with no scaling. The caller's input is copied (zero-padded and
    windowed) into a private block, so it is never written, and the object passes its own work
    buffer, so transforms allocate nothing. */
template <const KernelSet& set, const RfftKernelSet& kernels, int level>
class ChrbfFFTSimd final : public ChrbfFFT_If
{
public:
    ChrbfFFTSimd (int blockLength, int zeroPadFactor, int windowType) noexcept;
    ~ChrbfFFTSimd() override;

    /** The entry point's status (0 when the transform ran). */
    int forward (float* out, const float* in) override;
    /** Writes out[0 .. blockLength − 1]; the entry point's status. */
    int inverse (float* out, const float* in) override;
    /** The status of the get-size or init entry that failed, else 0. */
    int initKernel() override;
    void releaseKernel() override;
    int init() override;

private:
    int fftSize;
    int blockLength;
    int zeroPadFactor;
    float* window = nullptr;
    RfftSpec* spec = nullptr;
    std::uint8_t* workBuffer = nullptr;
    std::uint8_t* initBuffer = nullptr;
    std::uint8_t* specMemory = nullptr;
    float* inputCopy = nullptr;
    int windowType;
};

using ChrbfFFTAVX = ChrbfFFTSimd<kernAvx::entryPoints, kernAvx::rfftKernels, VectorLevel::avx>;
using ChrbfFFTSSE4 = ChrbfFFTSimd<kernSse4::entryPoints, kernSse4::rfftKernels, VectorLevel::sse4>;
using ChrbfFFTSSE3 = ChrbfFFTSimd<kernSse3::entryPoints, kernSse3::rfftKernels, VectorLevel::sse3>;
using ChrbfFFTSSE2 = ChrbfFFTSimd<kernSse2::entryPoints, kernSse2::rfftKernels, VectorLevel::sse2>;

/** Operations 34 and 35 of the SIMD levels: createFftObject and destroyFftObject of their class. */
int createFft_avx (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType);
int destroyFft_avx (ChrbfFFT_If** p);
int createFft_sse4 (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType);
int destroyFft_sse4 (ChrbfFFT_If** p);
int createFft_sse3 (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType);
int destroyFft_sse3 (ChrbfFFT_If** p);
int createFft_sse2 (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType);
int destroyFft_sse2 (ChrbfFFT_If** p);
