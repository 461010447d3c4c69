/*
 * Implements the FFT object of four processor levels as one template over two kernel sets and a
 * level, which decides the buffer alignment. Both directions pass through inputCopy: forward
 * copies, pads and windows the input there, while inverse puts its full result there and hands out
 * the first blockLength samples. That buffer and the kernel's work memory are shared by all calls
 * on an object, so its transforms must not overlap, and init must succeed before the first one.
 */
#include "dsp/vector/fft/ChrbfFFTSimd.h"

#include "dsp/vector/fft/FftFactory.h"
#include "dsp/vector/fft/FftRequest.h"
#include "dsp/vector/fft/FftWindow.h"
#include "dsp/vector/fft/RealFftEntries.h"

#include <cstring>

namespace
{
template <typename T>
T* allocateBlock (int count, int level)
{
    return static_cast<T*> (dspAlloc (static_cast<std::size_t> (count) * sizeof (T), floatBlockAlignment (level)));
}
} // namespace

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
ChrbfFFTSimd<set, kernels, level>::ChrbfFFTSimd (int length, int padFactor, int type) noexcept
    : fftSize (length * padFactor), blockLength (length), zeroPadFactor (padFactor), windowType (type)
{
}

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
ChrbfFFTSimd<set, kernels, level>::~ChrbfFFTSimd()
{
    releaseKernel();
    dspFree (window);
    dspFree (inputCopy);
}

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
int ChrbfFFTSimd<set, kernels, level>::init()
{
    window = allocateBlock<float> (blockLength, level);
    // Holds fftSize floats rather than blockLength, because inverse writes its full-length result
    // here.
    inputCopy = allocateBlock<float> (fftSize, level);
    std::memset (inputCopy, 0, static_cast<std::size_t> (fftSize) * sizeof (float));
    buildWindow (window, blockLength, windowType);
    return initKernel();
}

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
int ChrbfFFTSimd<set, kernels, level>::initKernel()
{
    using Entries = RealFftEntries<set, kernels>;
    const int order = fftOrderOf (fftSize);
    int specBytes = 0, initBytes = 0, workBytes = 0;
    // Asking for the sizes first means that a refused order returns before this method has
    // allocated anything.
    const int status = Entries::getSize (order, RfftFlag::noScaling, 1, &specBytes, &initBytes, &workBytes);
    if (status != 0)
        return status;
    // Each block goes straight into a member, so if a later allocation throws, releaseKernel can
    // still free the earlier ones. Calling initKernel again needs releaseKernel first, since these
    // assignments overwrite the old pointers.
    workBuffer = allocateBlock<std::uint8_t> (workBytes, level);
    initBuffer = allocateBlock<std::uint8_t> (initBytes, level);
    specMemory = allocateBlock<std::uint8_t> (specBytes, level);
    return Entries::init (&spec, order, RfftFlag::noScaling, 1, specMemory, initBuffer);
}

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
void ChrbfFFTSimd<set, kernels, level>::releaseKernel()
{
    dspFree (workBuffer);
    dspFree (initBuffer);
    dspFree (specMemory);
    // Nulling the pointers allows a further call, such as the destructor's after an explicit
    // release, because dspFree ignores null. spec is only cleared: it was set up from specMemory,
    // which is already freed.
    workBuffer = initBuffer = specMemory = nullptr;
    spec = nullptr;
}

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
int ChrbfFFTSimd<set, kernels, level>::forward (float* out, const float* in)
{
    // Working on a copy keeps the window from changing the caller's input and lets out and in be
    // the same array, as ChrbfCcf_If passes them.
    std::memcpy (inputCopy, in, static_cast<std::size_t> (blockLength) * sizeof (float));
    // The tail must be cleared each time, because an earlier inverse leaves samples in it. Block
    // length 512 with pad factor 4 clears 1536 floats.
    if (fftSize > blockLength)
        set.zeroF32 (inputCopy + blockLength, fftSize - blockLength);
    if (windowType != FftWindowType::rectangular)
        set.multiply (window, inputCopy, blockLength);
    return RealFftEntries<set, kernels>::forward (inputCopy, out, spec, workBuffer);
}

template <const KernelSet& set, const RfftKernelSet& kernels, int level>
int ChrbfFFTSimd<set, kernels, level>::inverse (float* out, const float* in)
{
    const int status = RealFftEntries<set, kernels>::inverse (in, inputCopy, spec, workBuffer);
    // out is written only on success and needs just blockLength floats, unlike in the plain
    // level's inverse.
    if (status == 0)
        std::memcpy (out, inputCopy, static_cast<std::size_t> (blockLength) * sizeof (float));
    return status;
}

// Emits all members of the four classes here, where the template bodies are visible. The level
// must match the kernel sets, as it fixes the alignment of the buffers they work on.
template class ChrbfFFTSimd<kernAvx::entryPoints, kernAvx::rfftKernels, VectorLevel::avx>;
template class ChrbfFFTSimd<kernSse4::entryPoints, kernSse4::rfftKernels, VectorLevel::sse4>;
template class ChrbfFFTSimd<kernSse3::entryPoints, kernSse3::rfftKernels, VectorLevel::sse3>;
template class ChrbfFFTSimd<kernSse2::entryPoints, kernSse2::rfftKernels, VectorLevel::sse2>;

// The wrappers below have the plain signatures through which the vector table is called. Each
// create and destroy pair names the same concrete class, so an object goes back to the level that
// made it.
int createFft_avx (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType)
{
    return createFftObject<ChrbfFFTAVX> (out, blockLength, zeroPadFactor, windowType);
}

int destroyFft_avx (ChrbfFFT_If** p) { return destroyFftObject<ChrbfFFTAVX> (p); }

int createFft_sse4 (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType)
{
    return createFftObject<ChrbfFFTSSE4> (out, blockLength, zeroPadFactor, windowType);
}

int destroyFft_sse4 (ChrbfFFT_If** p) { return destroyFftObject<ChrbfFFTSSE4> (p); }

int createFft_sse3 (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType)
{
    return createFftObject<ChrbfFFTSSE3> (out, blockLength, zeroPadFactor, windowType);
}

int destroyFft_sse3 (ChrbfFFT_If** p) { return destroyFftObject<ChrbfFFTSSE3> (p); }

int createFft_sse2 (ChrbfFFT_If** out, int blockLength, int zeroPadFactor, int windowType)
{
    return createFftObject<ChrbfFFTSSE2> (out, blockLength, zeroPadFactor, windowType);
}

int destroyFft_sse2 (ChrbfFFT_If** p) { return destroyFftObject<ChrbfFFTSSE2> (p); }
