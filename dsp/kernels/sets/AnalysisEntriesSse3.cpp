/*
 * Puts an argument check and a status code in front of the set's raw analysis kernels. An entry
 * passes its pointers and count to checkArguments, returns a refusal unchanged before touching
 * data, and otherwise runs the kernel; the logarithm is the one entry that can also return a
 * warning. The four extremum entries share extremumWithIndex, where a null index selects the
 * value-only kernel and a non-null one leads to searchWithIndex, whose body depends on __AVX__.
 * Nothing is kept between calls.
 */
#include "dsp/kernels/sets/AnalysisEntries.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/UnalignedFloat.h"
#include "dsp/kernels/extrema/ExtremaKernels.h"
#include "dsp/kernels/sets/ArgumentCheck.h"
#include "dsp/kernels/spectral/SpectralKernels.h"
#include "dsp/kernels/statistics/StatisticsKernels.h"
#include "dsp/kernels/transcendental/TranscendentalKernels.h"

#include <cstdint>

// One code for every set: AnalysisEntriesSse4.cpp, AnalysisEntriesSse2.cpp and
// AnalysisEntriesAvx.cpp include this file, each over its own kernels.
namespace VENDRIL_KERNEL_SET
{
namespace
{
/** The logarithm runs in chunks whose work area fits on the stack. */
constexpr int lnChunk = 256;
/** Vectors this short are searched here, element by element. */
constexpr int shortSearch = 33;

// Continues a search whose best and at are already seeded; an empty range leaves both unchanged,
// so callers need no guard.
template <bool isMax>
void scanExtremum (const UnalignedFloat* v, int from, int to, float& best, int& at)
{
    for (int i = from; i < to; ++i)
        if (beyondExtremum<isMax> (v[i], best))
            best = v[i], at = i;
}

#if defined(__AVX__)
/** Float lane indices are exact below 2^24. */
constexpr int longestLaneSearch = 1 << 24;

template <bool isMax>
void searchWithIndex (const float* v, int n, float* value, int* index)
{
    // 33 elements are still scanned and 34 go to the kernel; from 2^24 elements the scan takes
    // over again, since its int index stays exact.
    if (n > shortSearch && n < longestLaneSearch)
        return isMax ? kernMaxIndxF32 (v, n, value, index) : kernMinIndxF32 (v, n, value, index);
    const UnalignedFloat* u = v;
    // Reading element 0 relies on n ≥ 1, which extremumWithIndex has checked.
    float best = u[0];
    int at = 0;
    scanExtremum<isMax> (u, 1, n, best, at);
    *value = best, *index = at;
}
#else
constexpr int searchBlock = 2048;

/** Element by element to a 16-byte boundary, then blocks of up to 2048 (a multiple of 8) whose
    extremum replaces the one so far only when beyond it, located by the first-position finder;
    the last elements one by one. */
template <bool isMax>
void searchWithIndex (const float* v, int n, float* value, int* index)
{
    const UnalignedFloat* u = v;
    float best = u[0];
    int at = 0;
    const auto address = reinterpret_cast<std::uintptr_t> (v);
    // Stepping by whole floats never brings a pointer that is off a 4-byte boundary to a 16-byte
    // one, so such input is scanned throughout.
    if (n <= shortSearch || (address & 3) != 0)
        scanExtremum<isMax> (u, 1, n, best, at);
    else
    {
        // An address ending in 4 gives 12 bytes, so head = 3; an aligned one gives 0.
        const int head = static_cast<int> (((16 - (address & 15)) & 15) / 4);
        // Element 0 is already the seed, so a head of 0 or 1 scans nothing here.
        scanExtremum<isMax> (u, 1, head, best, at);
        // With n = 100 and head = 3, 97 rounds down to 96 and end is 99, leaving one element for
        // the last scan.
        const int end = head + ((n - head) & ~7);
        for (int start = head; start < end; start += searchBlock)
        {
            // Both choices are multiples of 8, because end − head is one and start advances by
            // 2048.
            const int length = end - start < searchBlock ? end - start : searchBlock;
            float blockBest;
            if (isMax)
                kernMaxBlockF32 (v + start, length, &blockBest);
            else
                kernMinBlockF32 (v + start, length, &blockBest);
            // Comparing first spares the position search for blocks that cannot improve the
            // result.
            if (! beyondExtremum<isMax> (blockBest, best))
                continue;
            // A block of NaNs gives an infinity that it does not hold: not found, not taken.
            if (const int position = kernFindFirstF32 (v + start, length, &blockBest); position < length)
                best = blockBest, at = start + position;
        }
        scanExtremum<isMax> (u, end, n, best, at);
    }
    *value = best, *index = at;
}
#endif

template <bool isMax>
int extremumWithIndex (const float* v, int n, float* value, int* index)
{
    // index is left out of the check because null is a valid request for the value alone.
    if (const int status = checkArguments (v, value, n); status != KernelStatus::ok)
        return status;
    if (index == nullptr)
        isMax ? kernMaxF32 (v, n, value) : kernMinF32 (v, n, value);
    else
        searchWithIndex<isMax> (v, n, value, index);
    return KernelStatus::ok;
}
} // namespace

int kernExpF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    kernExpF32 (v, v, n);
    return KernelStatus::ok;
}

// Works through v in place, chunk by chunk: 600 elements run as 256, 256 and 88, all sharing one
// work area.
int kernLnF32Checked (float* v, int n) noexcept
{
    if (const int status = checkArguments (v, n); status != KernelStatus::ok)
        return status;
    alignas (16) unsigned char work[lnChunk * lnWorkBytesPerElement];
    int status = KernelStatus::ok;
    for (int done = 0; done < n; done += lnChunk)
    {
        const int flags = kernLnF32 (v + done, n - done < lnChunk ? n - done : lnChunk, work);
        // The first chunk that raises flags fixes the status, while later chunks are still
        // computed. A zero at element 10 and a negative at element 300 therefore return logOfZero.
        if (status == KernelStatus::ok && flags != 0)
            status = flags == lnFlagZero ? KernelStatus::logOfZero : KernelStatus::logOfNegative;
    }
    return status;
}

int kernMeanF32Checked (const float* v, int n, float* out, int hint) noexcept
{
    if (const int status = checkArguments (v, out, n); status != KernelStatus::ok)
        return status;
    // Storing through UnalignedFloat lets out lie at an address that is not a multiple of 4.
    UnalignedFloat* result = out;
    *result = kernMeanF32 (v, n, hint);
    return KernelStatus::ok;
}

int kernStdDevF32Checked (const float* v, int n, float* out, int hint) noexcept
{
    // A count of 1 is passed as 0 and so refused as badCount, while a null pointer still takes
    // precedence over it.
    if (const int status = checkArguments (v, out, n >= 2 ? n : 0); status != KernelStatus::ok)
        return status;
    // The kernel writes to an aligned local; the caller's possibly unaligned out is stored to
    // afterwards.
    float deviation;
    kernStdDevF32 (v, n, &deviation, hint);
    UnalignedFloat* result = out;
    *result = deviation;
    return KernelStatus::ok;
}

int kernMaxIndxF32Checked (const float* v, int n, float* value, int* index) noexcept
{
    return extremumWithIndex<true> (v, n, value, index);
}

int kernMinIndxF32Checked (const float* v, int n, float* value, int* index) noexcept
{
    return extremumWithIndex<false> (v, n, value, index);
}

int kernMaxF32Checked (const float* v, int n, float* value) noexcept
{
    return extremumWithIndex<true> (v, n, value, nullptr);
}

int kernMinF32Checked (const float* v, int n, float* value) noexcept
{
    return extremumWithIndex<false> (v, n, value, nullptr);
}

int kernMaxEveryF32Checked (const float* src, float* dst, int n) noexcept
{
    if (const int status = checkArguments (src, dst, n); status != KernelStatus::ok)
        return status;
    kernMaxEveryF32 (src, dst, n);
    return KernelStatus::ok;
}

int kernMagnitudeC32Checked (const float* in, float* out, int count) noexcept
{
    // The count is in pairs: for count = 3 the kernel reads six floats and writes three.
    if (const int status = checkArguments (in, out, count); status != KernelStatus::ok)
        return status;
    kernMagnitudeC32 (in, out, count);
    return KernelStatus::ok;
}

int kernPhaseC32Checked (const float* in, float* out, int count) noexcept
{
    if (const int status = checkArguments (in, out, count); status != KernelStatus::ok)
        return status;
    kernPhaseC32 (in, out, count);
    return KernelStatus::ok;
}

int kernDotProdF32Checked (const float* a, const float* b, int n, float* out) noexcept
{
    if (const int status = checkArguments (a, b, out, n); status != KernelStatus::ok)
        return status;
    float sum;
    kernDotProdF32 (a, b, n, &sum);
    UnalignedFloat* result = out;
    *result = sum;
    return KernelStatus::ok;
}

int kernMulPackedChecked (const float* src, float* dst, int m) noexcept
{
    if (const int status = checkArguments (src, dst, m); status != KernelStatus::ok)
        return status;
    // DC (and for an even length Nyquist) are real; the pairs follow them.
    const UnalignedFloat* s = src;
    // The real elements are accessed here directly, so they need the unaligned type.
    UnalignedFloat* d = dst;
    d[0] *= s[0];
    int first = 1;
    if (m % 2 == 0)
        d[1] *= s[1], first = 2;
    // For m = 8, first is 2 and three pairs remain; for m = 7, first is 1 and again three remain.
    // With m of 1 or 2 there are none and the kernel is not called.
    if (const int pairs = (m - first) / 2; pairs > 0)
        kernMulC32 (src + first, dst + first, pairs);
    return KernelStatus::ok;
}
} // namespace VENDRIL_KERNEL_SET
