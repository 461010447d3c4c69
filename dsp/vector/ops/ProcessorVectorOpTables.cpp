/*
 * Builds the tables of the four processor levels from one template, Bindings, instantiated with a
 * kernel set, a level number and a pair of FFT functions. A call through a slot lands in a static
 * binding, which rearranges the arguments, calls the set's entry and passes its status back. Phase
 * and magnitude do more, because the first pair of a packed spectrum is not a complex bin. Each
 * accessor at the end returns a table that is built on its first call and shared from then on.
 */
#include "dsp/vector/ops/ProcessorVectorOpTables.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/kernels/sets/KernelSet.h"
#include "dsp/vector/DspMemory.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/fft/ChrbfCcf_If.h"
#include "dsp/vector/fft/ChrbfFFTSimd.h"
#include "dsp/vector/ops/PortableVectorOps.h"
#include "dsp/vector/ops/SharedVectorOps.h"

#include <cmath>

namespace
{
/** The bindings of one kernel set: they reorder the table's arguments into the entry's and
    compose entries. No instruction-set code lives here; it is all behind the entry pointers. */
template <const KernelSet& set, int level, auto createFft, auto destroyFft>
struct Bindings
{
    static float* allocFloats (int n)
    {
        if (n < 0)
            throw DspBadAlloc();
        // The block alignment is the only thing here that depends on the level parameter; the
        // arithmetic depends on the set alone.
        return static_cast<float*> (dspAlloc (static_cast<std::size_t> (n) * sizeof (float), floatBlockAlignment (level)));
    }

    static int zeroFloats (float* v, int n) { return set.zeroF32 (v, n); }
    static int maxWithIndex (const float* v, float* maxOut, int* indexOut, int n) { return set.maxWithIndex (v, n, maxOut, indexOut); }
    static int minWithIndex (const float* v, float* minOut, int* indexOut, int n) { return set.minWithIndex (v, n, minOut, indexOut); }
    static int mean (const float* v, float* out, int n) { return set.mean (v, n, out, 1); }
    static int stdDev (const float* v, float* out, int n) { return set.stdDev (v, n, out, 1); }
    static int maxElementwise (float* dst, const float* src, int n) { return set.maxEvery (src, dst, n); }
    static int add (float* dst, const float* src, int n) { return set.add (src, dst, n); }
    static int addScalar (float* v, float c, int n) { return set.addConst (c, v, n); }
    // The entry takes src first and dst second, the reverse of the slot. For add and multiply the
    // order of operands hardly matters, but here and in divide src must arrive as the operand
    // taken away or divided by.
    static int subtract (float* dst, const float* src, int n) { return set.subtract (src, dst, n); }
    static int multiply (float* dst, const float* src, int n) { return set.multiply (src, dst, n); }
    static int scale (float* v, float c, int n) { return set.scale (c, v, n); }
    static int divide (float* dst, const float* src, int n) { return set.divide (src, dst, n); }
    static int multiplyAdd (float* dst, const float* a, const float* b, int n) { return set.addProduct (a, b, dst, n); }
    static int absolute (float* v, int n) { return set.absolute (v, n); }
    static int exponential (float* v, int n) { return set.exponential (v, n); }
    static int squareRoot (float* v, int n) { return set.squareRoot (v, n); }

    /** The threshold entry raises small values to the floor, then the ln entry's status counts. */
    static int logClamped (float* v, float level_, float floorValue, int n)
    {
        // A negative status ends the operation before any logarithm is taken. Zero or a positive
        // status lets it go on, and a positive one is then replaced by the logarithm's own status.
        const int status = set.thresholdLt (v, n, level_, floorValue);
        return status < 0 ? status : set.logarithm (v, n);
    }

    static int dotProduct (const float* a, const float* b, float* out, int n) { return set.dotProduct (a, b, n, out); }
    static int thresholdBelow (float* v, float level_, float value, int n) { return set.thresholdLt (v, n, level_, value); }
    static int thresholdAbove (float* v, float level_, float value, int n) { return set.thresholdGt (v, n, level_, value); }
    // This entry is given a count of floats, so 256 pairs become 512, whereas addProductPacked
    // below is given the pair count itself.
    static int multiplyComplexPacked (float* dst, const float* src, int pairs) { return set.multiplyPacked (src, dst, 2 * pairs); }

    /** Pair 0 holds two reals (DC, Nyquist), so out[0] is computed here and the entry runs over
        pairs 1 … pairs − 1 only: the caller's spectrum is read, never written, unless it is out. */
    template <typename PairZero, typename Entry>
    static int spectrumOfBins (float* out, const float* spectrum, int pairs, PairZero pairZero, Entry entry)
    {
        // Both checks have to come before pairZero, which reads spectrum[0] here rather than in an
        // entry that validates its own arguments.
        if (out == nullptr || spectrum == nullptr)
            return KernelStatus::nullPointer;
        if (pairs < 1)
            return KernelStatus::badCount;
        const float first = pairZero (spectrum[0]);
        // With pairs = 4 the entry reads spectrum[2] to spectrum[7] as three bins and fills out[1]
        // to out[3]. With pairs = 1 there is no bin left, so the entry is skipped instead of being
        // handed a count of 0.
        const int status = pairs > 1 ? entry (spectrum + 2, out + 1, pairs - 1) : KernelStatus::ok;
        out[0] = first;
        return status;
    }

    static int phase (float* out, const float* spectrum, int pairs)
    {
        // The DC value is ignored: out[0] is π whatever its sign, as in phase_gen.
        return spectrumOfBins (
            out, spectrum, pairs, [] (float) { return pi<float>; }, set.phase);
    }

    static int magnitude (float* out, const float* spectrum, int pairs)
    {
        // Only the DC half of pair 0 is used; the Nyquist value in spectrum[1] appears in no
        // result.
        return spectrumOfBins (
            out, spectrum, pairs, [] (float dc) { return std::fabs (dc); }, set.magnitude);
    }

    static int sinCos (float* sinOut, float* cosOut, const float* in, int n) { return set.sinCos (in, sinOut, cosOut, n); }

    static int wrapPhase (float* out, const float* in, int n) { return set.wrapPhase (in, out, n); }
    static int multiplyAddComplexPacked (float* dst, const float* a, const float* b, int pairs) { return set.addProductPacked (a, b, dst, pairs); }

    static VectorOpTable table()
    {
        // The order must follow the declaration of VectorOpTable, with true standing for filled. A
        // swap of two slots with the same signature compiles, and an entry missing at the end
        // would leave a null pointer.
        return {
            allocFloats,
            freeFloats_all,
            zeroFloats,
            maxWithIndex,
            minWithIndex,
            mean,
            stdDev,
            maxElementwise,
            add,
            addScalar,
            subtract,
            multiply,
            scale,
            divide,
            multiplyAdd,
            absolute,
            exponential,
            squareRoot,
            logClamped,
            dotProduct,
            thresholdBelow,
            thresholdAbove,
            packSplitComplex_all,
            unpackToSplitComplex_all,
            addComplex_all,
            multiplyComplexPacked,
            noOperation,
            phase,
            multiplyAddComplexPacked,
            magnitude,
            conjugatePacked_all,
            wrapPhase,
            sinCos,
            true,
            createFft,
            destroyFft,
            createCrossCorrelation_all,
            destroyCrossCorrelation_all,
        };
    }
};

template <const KernelSet& set, int level, auto createFft, auto destroyFft>
const VectorOpTable& levelTable()
{
    // Each combination of template arguments has its own static table, filled once even when
    // several threads make the first call together.
    static const VectorOpTable table = Bindings<set, level, createFft, destroyFft>::table();
    return table;
}
} // namespace

// Set, level and FFT pair must be changed together: the compiler does not check that the level
// number suits the kernel set.
const VectorOpTable& avxVectorOpTable() { return levelTable<kernAvx::entryPoints, VectorLevel::avx, createFft_avx, destroyFft_avx>(); }
const VectorOpTable& sse4VectorOpTable() { return levelTable<kernSse4::entryPoints, VectorLevel::sse4, createFft_sse4, destroyFft_sse4>(); }
const VectorOpTable& sse3VectorOpTable() { return levelTable<kernSse3::entryPoints, VectorLevel::sse3, createFft_sse3, destroyFft_sse3>(); }
const VectorOpTable& sse2VectorOpTable() { return levelTable<kernSse2::entryPoints, VectorLevel::sse2, createFft_sse2, destroyFft_sse2>(); }
