// Every vector operation at every built level, at the block sizes the engines use. The figures
// of the plain level are the baseline that the processor levels must beat.

#include "bench/dsp/VectorLevelName.h"
#include "dsp/vector/VectorLevelRegistry.h"
#include "dsp/vector/ops/VectorOpTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
/** The arrays one operation works on; values chosen so that repeating an operation keeps them
    in a normal range (no drift into denormals, infinities or NaNs). */
struct Workspace
{
    // Seeds 1 and 2 give a and b different values from the same positive range. The copy into
    // pristine relies on a being declared before it, since members are initialised in declaration
    // order.
    explicit Workspace (int n)
        : a (random (n, 0.5f, 1.5f, 1)), b (random (n, 0.5f, 1.5f, 2)), out (std::size_t (n)),
          unitSigns (std::size_t (n)), unitComplex (std::size_t (n)), pristine (a), re (std::size_t (n / 2 + 1)),
          im (std::size_t (n / 2))
    {
        // Factors of 1 and -1 change only signs, so multiplying or dividing by them any number of
        // times leaves the magnitudes as they were.
        for (int i = 0; i < n; ++i)
            unitSigns[std::size_t (i)] = (i & 1) != 0 ? -1.0f : 1.0f;
        // Interleaved pairs of cosine and sine, each a complex number of magnitude 1, so a complex
        // product with one turns a value without growing or shrinking it beyond rounding. Pair k =
        // 1 is about (0.995, 0.0998).
        for (int k = 0; k < n / 2; ++k)
        {
            unitComplex[std::size_t (2 * k)] = std::cos (0.1f * float (k));
            unitComplex[std::size_t (2 * k + 1)] = std::sin (0.1f * float (k));
        }
    }

    // The fixed seed makes the values repeat from call to call, so the levels are compared on
    // equal data.
    static std::vector<float> random (int n, float low, float high, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> uniform (low, high);
        std::vector<float> v (static_cast<std::size_t> (n));
        for (auto& x : v)
            x = uniform (generator);
        return v;
    }

    // Needed where repetition would leave the normal range: applying the exponential over and over
    // to 1 gives 2.72, 15.2, about 3.8 million and then infinity in single precision. The copy
    // relies on a and pristine keeping equal lengths.
    void restore() { std::memcpy (a.data(), pristine.data(), a.size() * sizeof (float)); }

    // Many operations get a as their first argument and may change it in place, while out receives
    // results that need a separate destination. The split real part has one element more than the
    // imaginary part, n / 2 + 1 against n / 2.
    std::vector<float> a, b, out, unitSigns, unitComplex, pristine, re, im;
    // Receives the result of operations that reduce an array to one number; index takes the
    // position where there is one.
    float value = 0.0f;
    int index = 0;
};

using Operation = std::function<void (const VectorOpTable&, Workspace&, int n)>;

// The name becomes the second half of the benchmark's name, after the level. The table is an
// argument of run, so one entry serves each level.
struct NamedOperation
{
    const char* name;
    Operation run;
};

// The list is a function-local static, built on the first call. The registration below runs during
// static initialisation and so finds it complete whatever the order of the namespace's variables.
const std::vector<NamedOperation>& operations()
{
    // Here n counts floats; most operations on interleaved complex values are given n / 2, the
    // number of pairs. Running sums need no reset: a float that grows by 0.5 each pass stalls at
    // 8388608, where neighbouring floats are 1 apart and the half is rounded away, so it never
    // nears infinity.
    static const std::vector<NamedOperation> list {
        { "zeroFloats", [] (auto& t, Workspace& w, int n) { t.zeroFloats (w.out.data(), n); } },
        { "maxWithIndex", [] (auto& t, Workspace& w, int n) { t.maxWithIndex (w.a.data(), &w.value, &w.index, n); } },
        { "minWithIndex", [] (auto& t, Workspace& w, int n) { t.minWithIndex (w.a.data(), &w.value, &w.index, n); } },
        { "mean", [] (auto& t, Workspace& w, int n) { t.mean (w.a.data(), &w.value, n); } },
        { "stdDev", [] (auto& t, Workspace& w, int n) { t.stdDev (w.a.data(), &w.value, n); } },
        { "maxElementwise", [] (auto& t, Workspace& w, int n) { t.maxElementwise (w.a.data(), w.b.data(), n); } },
        { "add", [] (auto& t, Workspace& w, int n) { t.add (w.a.data(), w.b.data(), n); } },
        { "addScalar", [] (auto& t, Workspace& w, int n) { t.addScalar (w.a.data(), 0.5f, n); } },
        { "subtract", [] (auto& t, Workspace& w, int n) { t.subtract (w.a.data(), w.b.data(), n); } },
        { "multiply", [] (auto& t, Workspace& w, int n) { t.multiply (w.a.data(), w.unitSigns.data(), n); } },
        { "scale", [] (auto& t, Workspace& w, int n) { t.scale (w.a.data(), -1.0f, n); } },
        { "divide", [] (auto& t, Workspace& w, int n) { t.divide (w.a.data(), w.unitSigns.data(), n); } },
        { "multiplyAdd", [] (auto& t, Workspace& w, int n) { t.multiplyAdd (w.out.data(), w.a.data(), w.b.data(), n); } },
        { "absolute", [] (auto& t, Workspace& w, int n) { t.absolute (w.a.data(), n); } },
        // exponential and logClamped restore their input first: the timing includes copying n floats.
        { "exponential", [] (auto& t, Workspace& w, int n) { w.restore(); t.exponential (w.a.data(), n); } },
        { "squareRoot", [] (auto& t, Workspace& w, int n) { t.squareRoot (w.a.data(), n); } },
        { "logClamped", [] (auto& t, Workspace& w, int n) { w.restore(); t.logClamped (w.a.data(), 0.75f, 1e-24f, n); } },
        { "dotProduct", [] (auto& t, Workspace& w, int n) { t.dotProduct (w.a.data(), w.b.data(), &w.value, n); } },
        { "thresholdBelow", [] (auto& t, Workspace& w, int n) { t.thresholdBelow (w.a.data(), 0.75f, 0.75f, n); } },
        { "thresholdAbove", [] (auto& t, Workspace& w, int n) { t.thresholdAbove (w.a.data(), 1.25f, 1.25f, n); } },
        { "packSplitComplex", [] (auto& t, Workspace& w, int n) { t.packSplitComplex (w.out.data(), w.re.data(), w.im.data(), n); } },
        { "unpackToSplitComplex", [] (auto& t, Workspace& w, int n) { t.unpackToSplitComplex (w.re.data(), w.im.data(), w.a.data(), n); } },
        { "addComplex", [] (auto& t, Workspace& w, int n) { t.addComplex (w.a.data(), w.b.data(), n / 2); } },
        { "multiplyComplexPacked", [] (auto& t, Workspace& w, int n) { t.multiplyComplexPacked (w.a.data(), w.unitComplex.data(), n / 2); } },
        { "phase", [] (auto& t, Workspace& w, int n) { t.phase (w.out.data(), w.a.data(), n / 2); } },
        { "multiplyAddComplexPacked", [] (auto& t, Workspace& w, int n) { t.multiplyAddComplexPacked (w.out.data(), w.a.data(), w.b.data(), n / 2); } },
        { "magnitude", [] (auto& t, Workspace& w, int n) { t.magnitude (w.out.data(), w.a.data(), n / 2); } },
        { "conjugatePacked", [] (auto& t, Workspace& w, int n) { t.conjugatePacked (w.a.data(), n); } },
        { "wrapPhase", [] (auto& t, Workspace& w, int n) { t.wrapPhase (w.out.data(), w.b.data(), n); } },
        { "sinCos", [] (auto& t, Workspace& w, int n) { t.sinCos (w.out.data(), w.b.data(), w.a.data(), n); } },
    };
    return list;
}

// Registers the product of levels and operations, each pair at three block sizes, as a side effect
// of initialising this constant.
const bool registered = [] {
    for (const auto& level : builtVectorLevels())
        for (const auto& op : operations())
        {
            // The table pointer and a copy of the operation are captured by value because the
            // lambda runs long after this loop has ended, when references to level and op would no
            // longer be valid.
            const VectorOpTable* table = level.ops;
            const Operation run = op.run;
            benchmark::RegisterBenchmark ((vendril::bench::vectorLevelName (level.level) + "/" + op.name).c_str(),
                                          [table, run] (benchmark::State& state) {
                                              const int n = int (state.range (0));
                                              // Each run builds a fresh workspace outside the
                                              // timed loop, so what one operation leaves in the
                                              // arrays cannot affect another.
                                              Workspace workspace (n);
                                              for (auto _ : state)
                                              {
                                                  // The call through std::function is part of the
                                                  // timing. It costs the same at each level, and
                                                  // weighs most at the smallest block, 512.
                                                  run (*table, workspace, n);
                                                  // Makes the compiler assume that memory is read
                                                  // here, so it cannot drop the stores of a pass whose
                                                  // results nobody uses.
                                                  benchmark::ClobberMemory();
                                              }
                                              // Items are floats, also for the complex operations,
                                              // where n floats are n / 2 values.
                                              state.SetItemsProcessed (state.iterations() * n);
                                          })
                ->Arg (512)
                ->Arg (2048)
                ->Arg (4096);
        }
    return true;
}();
} // namespace
