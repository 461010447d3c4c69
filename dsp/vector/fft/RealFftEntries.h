#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/kernels/fft/RfftSpec.h"
#include "dsp/kernels/fft/RfftTables.h"
#include "dsp/kernels/sets/KernelSet.h"

#include <cstdint>

/** The validating real-FFT entry points of one level, over its kernel set and FFT kernels.

    A caller asks getSize for the bytes of the specification, init and work buffers of order k
    (N = 2^k) and a flag, has init build the record in the specification buffer, and then runs any
    number of transforms with it. Flags: 1 scales the forward transform by 1/N, 2 the inverse by
    1/N, 4 both by ≈ 1/√N, 8 neither. Forward: N samples into the packed real spectrum
    X[k] = Σ x[n]·e^(−2πi·kn/N) (element 0 DC, element 1 Nyquist, then bins 1 … N/2 − 1); inverse:
    a packed spectrum into the samples times N (unscaled). src may be dst.

    Statuses (KernelStatus): nullPointer, badFftOrder, badFftFlag, fftSpecNotInitialised (the
    record's tag is not 6) and allocationFailed (no caller work buffer and none to be had); a
    refused call writes no output. Orders 0 … 4 run a direct kernel of the level's small-order
    table, the orders above them up to the level's small complex range a small complex kernel,
    then the level's iterative transform and, above it, its recursive transform. With a caller's work buffer (its first 32-byte boundary is used)
    a transform allocates nothing; without one it allocates and frees one per call. Records are
    read-only after init, so threads may share one, each with its own destination and work. */
template <const KernelSet& set, const RfftKernelSet& kernels>
struct RealFftEntries
{
    static bool isFlag (int flag) noexcept
    {
        return flag == RfftFlag::scaleForward || flag == RfftFlag::scaleInverse || flag == RfftFlag::scaleBothBySquareRoot
               || flag == RfftFlag::noScaling;
    }

    /** The hint does not change the sizes. Order 30 is refused after the flag test. */
    static int getSize (int k, int flag, int /*hint*/, int* specBytes, int* initBytes, int* workBytes) noexcept
    {
        if (k < 0 || k > rfftLargestOrder + 1)
            return KernelStatus::badFftOrder;
        if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr)
            return KernelStatus::nullPointer;
        if (! isFlag (flag))
            return KernelStatus::badFftFlag;
        if (k > rfftLargestOrder)
            return KernelStatus::badFftOrder;
        const RfftSizes sizes = rfftSizesOf (kernels.shape, k);
        *specBytes = sizes.specBytes;
        *initBytes = sizes.initBytes;
        *workBytes = sizes.workBytes;
        return KernelStatus::ok;
    }

    /** Builds the record at the first 32-byte boundary of specMemory and stores its address in
        *out. A refused flag leaves the zeroed record with its order and hint and tag 0; an order
        above 10 without an init buffer leaves tag 6 and no tables; neither is delivered. The init
        buffer is read only during the call. */
    static int init (RfftSpec** out, int k, int flag, int hint, std::uint8_t* specMemory, std::uint8_t* initBuffer) noexcept
    {
        if (out == nullptr)
            return KernelStatus::nullPointer;
        if (k < 0 || k > rfftLargestOrder)
            return KernelStatus::badFftOrder;
        if (specMemory == nullptr)
            return KernelStatus::nullPointer;

        auto* const record = reinterpret_cast<RfftSpec*> (alignUp32 (specMemory));
        set.zeroBytes (record, rfftSpecBytes);
        record->order = k;
        record->hint = hint;
        record->reserved0 = 0;
        switch (flag)
        {
            case RfftFlag::noScaling: break;
            case RfftFlag::scaleForward:
                record->forwardScaled = 1;
                record->scale = float (1.0 / double (std::int64_t (1) << k));
                break;
            case RfftFlag::scaleInverse:
                record->inverseScaled = 1;
                record->scale = float (1.0 / double (std::int64_t (1) << k));
                break;
            case RfftFlag::scaleBothBySquareRoot:
                record->forwardScaled = 1;
                record->inverseScaled = 1;
                record->scale = rfftRefinedReciprocalSquareRoot (float (std::int64_t (1) << k));
                break;
            default: return KernelStatus::badFftFlag;
        }
        record->tag = rfftSpecReadyTag;
        if (! rfftBuildTables (kernels.shape, record, k, initBuffer))
            return KernelStatus::nullPointer;
        *out = record;
        return KernelStatus::ok;
    }

    static int forward (const float* src, float* dst, const RfftSpec* spec, std::uint8_t* work) noexcept
    {
        return transform (src, dst, spec, work, Direction::forward);
    }

    static int inverse (const float* src, float* dst, const RfftSpec* spec, std::uint8_t* work) noexcept
    {
        return transform (src, dst, spec, work, Direction::inverse);
    }

private:
    enum class Direction
    {
        forward,
        inverse
    };

    template <typename T>
    static T* alignUp32 (T* p) noexcept
    {
        return reinterpret_cast<T*> ((reinterpret_cast<std::uintptr_t> (p) + 31) & ~std::uintptr_t (31));
    }

    static int transform (const float* src, float* dst, const RfftSpec* spec, std::uint8_t* callersWork, Direction direction) noexcept
    {
        if (spec == nullptr)
            return KernelStatus::nullPointer;
        if (spec->tag != rfftSpecReadyTag)
            return KernelStatus::fftSpecNotInitialised;
        if (src == nullptr || dst == nullptr)
            return KernelStatus::nullPointer;
        const int k = spec->order;
        const bool forward = direction == Direction::forward;
        const bool scaled = (forward ? spec->forwardScaled : spec->inverseScaled) != 0;
        const RfftSmallOrderHalf& small = forward ? kernels.smallOrders->forward : kernels.smallOrders->inverse;
        if (k <= 4)
        {
            if (scaled)
                small.directScaled[k](src, dst, spec->scale);
            else
                small.direct[k](src, dst);
            return KernelStatus::ok;
        }
        const bool smallComplex = kernels.shape.isSmallComplex (k);

        void* work = nullptr;
        void* allocated = nullptr;
        if (spec->workBytes > 0)
        {
            if (callersWork != nullptr)
                work = alignUp32 (callersWork);
            else if ((work = allocated = rfftAllocWork (spec->workBytes)) == nullptr)
                return KernelStatus::allocationFailed;
        }

        const int n = 1 << k;
        const int half = n / 2;
        // The complex transform of the N/2 interleaved values, scaled where the record asks.
        const auto complexTransform = [&] (const float* in, float* out) {
            if (smallComplex)
            {
                if (scaled)
                    small.complexScaled[k - 1](in, out, spec->scale);
                else
                    small.complex[k - 1](in, out);
                return;
            }
            auto* const workFloats = static_cast<float*> (work);
            if (kernels.shape.isRecursive (k))
            {
                (forward ? kernels.recursiveForward : kernels.recursiveInverse) (spec, in, out, k - 1, workFloats, scaled);
                return;
            }
            if (kernels.shape.runsIterative (k))
            {
                (forward ? kernels.complexForward : kernels.complexInverse) (in, out, std::uint64_t (half), spec->passTwiddles,
                                                                             spec->bitRevTable, workFloats);
            }
            else
            {
                // The last order with iterative tables that the iterative transform does not run:
                // a bit reversal, then the leaf transform of the whole array.
                kernels.bitReverse (in, out, std::uint64_t (half));
                (forward ? kernels.leafForward : kernels.leafInverse) (out, std::uint64_t (half), spec->passTwiddles, workFloats, 1);
            }
            if (scaled)
                set.scale (spec->scale, out, n);
        };
        if (forward)
        {
            complexTransform (src, dst);
            const float dc = dst[0] + dst[1], nyquist = dst[0] - dst[1];
            dst[0] = dc;
            dst[1] = nyquist;
            kernels.splitForward (dst, half, spec->splitTwiddlesFwd);
        }
        else
        {
            const float sum = src[0] + src[1], difference = src[0] - src[1];
            dst[0] = sum;
            dst[1] = difference;
            kernels.splitInverse (src, dst, half, spec->splitTwiddlesInv);
            complexTransform (dst, dst);
        }
        rfftFreeWork (allocated);
        return KernelStatus::ok;
    }
};
