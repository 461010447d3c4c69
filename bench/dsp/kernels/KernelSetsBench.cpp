// Every validating entry of every kernel set the processor has, beside the portable operation of
// the vector layer, at the block sizes of the engines; the memory entries at a page, a large block
// and a size beyond the caches. Both sides are called through a function object, so the figures
// compare the loops, not the calls.

#include "dsp/kernels/sets/KernelSet.h"
#include "dsp/vector/ops/PortableVectorOpTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
/** Operands that repeated operations keep in a normal range: a and b in [0.5, 1.5], unit signs
    for the multiply and divide. */
struct Workspace
{
    // Sizes every operand before timing starts. `pairs` holds 2n floats so that magnitude and
    // phase can read n complex values and write n results. The four seeds differ, so no two random
    // operands are equal.
    explicit Workspace (int n) : a (random (n, 1)), b (random (n, 2)), out (random (n, 3)), signs (std::size_t (n)), pairs (random (2 * n, 4))
    {
        // Alternates 1, -1, 1, -1, ... A factor of magnitude one changes only the sign of an
        // operand, so thousands of passes neither overflow it nor push it into denormals, which
        // would distort the timing.
        for (int i = 0; i < n; ++i)
            signs[std::size_t (i)] = (i & 1) != 0 ? -1.0f : 1.0f;
    }

    // A fixed seed gives the portable run and each kernel run of one size the same input, so a
    // difference in time does not come from the data.
    static std::vector<float> random (int n, unsigned seed)
    {
        std::mt19937 generator (seed);
        // The range excludes zero and negative numbers, so logarithm and squareRoot start from
        // operands inside their domain.
        std::uniform_real_distribution<float> uniform (0.5f, 1.5f);
        std::vector<float> v (static_cast<std::size_t> (n));
        for (auto& x : v)
            x = uniform (generator);
        return v;
    }

    /** out = a again, for the operations whose repeated use would leave the normal range. */
    float* refilled()
    {
        // `a` and `out` both have n elements, so the copy fits. Without it, exponential in place
        // would soon overflow: 1.5 gives about 4.48, then about 88, then about 2.4e38, then
        // infinity.
        std::copy (a.begin(), a.end(), out.begin());
        return out.data();
    }

    // The operations share these buffers and many work in place, so contents carry over from one
    // iteration to the next. Each benchmark run builds its own Workspace and sees nothing of
    // another's.
    std::vector<float> a, b, out, signs;
    /** n interleaved complex values. */
    std::vector<float> pairs;
    // Receives the scalar result of maxWithIndex and dotProduct; `index` receives the position
    // from maxWithIndex.
    float value = 0;
    int index = 0;
};

using PortableRun = std::function<int (const VectorOpTable&, Workspace&, int)>;
using KernelRun = std::function<int (const KernelSet&, Workspace&, int)>;

// Pairs the two sides of one measurement. Both callables must do the same work on the same n, or
// their figures can't be compared.
struct Operation
{
    // First part of the benchmark name, before the slash and the side, as in "add/portable".
    const char* name;
    PortableRun portable;
    KernelRun kernel;
};

// The list is a function-local static, built on the first call, so it is ready when the
// initializer of `registered` asks for it during static initialization.
const std::vector<Operation>& operations()
{
    // The two interfaces order their arguments differently, and the lambdas absorb that: add takes
    // a, b on the portable side and b, a on the kernel side. Counts can differ too:
    // multiplyComplexPacked gets n / 2 complex values on one side and n floats on the other, so n
    // must be even.
    static const std::vector<Operation> list {
        { "add", [] (auto& t, Workspace& w, int n) { return t.add (w.a.data(), w.b.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.add (w.b.data(), w.a.data(), n); } },
        { "subtract", [] (auto& t, Workspace& w, int n) { return t.subtract (w.a.data(), w.b.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.subtract (w.b.data(), w.a.data(), n); } },
        { "multiply", [] (auto& t, Workspace& w, int n) { return t.multiply (w.a.data(), w.signs.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.multiply (w.signs.data(), w.a.data(), n); } },
        { "addConstant", [] (auto& t, Workspace& w, int n) { return t.addScalar (w.a.data(), 0.5f, n); },
          [] (auto& s, Workspace& w, int n) { return s.addConst (0.5f, w.a.data(), n); } },
        { "scale", [] (auto& t, Workspace& w, int n) { return t.scale (w.a.data(), -1.0f, n); },
          [] (auto& s, Workspace& w, int n) { return s.scale (-1.0f, w.a.data(), n); } },
        { "multiplyAdd", [] (auto& t, Workspace& w, int n) { return t.multiplyAdd (w.out.data(), w.a.data(), w.b.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.addProduct (w.a.data(), w.b.data(), w.out.data(), n); } },
        { "absolute", [] (auto& t, Workspace& w, int n) { return t.absolute (w.a.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.absolute (w.a.data(), n); } },
        { "thresholdBelow", [] (auto& t, Workspace& w, int n) { return t.thresholdBelow (w.a.data(), 0.75f, 0.8f, n); },
          [] (auto& s, Workspace& w, int n) { return s.thresholdLt (w.a.data(), n, 0.75f, 0.8f); } },
        { "thresholdAbove", [] (auto& t, Workspace& w, int n) { return t.thresholdAbove (w.a.data(), 1.25f, 1.2f, n); },
          [] (auto& s, Workspace& w, int n) { return s.thresholdGt (w.a.data(), n, 1.25f, 1.2f); } },
        { "divide", [] (auto& t, Workspace& w, int n) { return t.divide (w.a.data(), w.signs.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.divide (w.signs.data(), w.a.data(), n); } },
        { "squareRoot", [] (auto& t, Workspace& w, int n) { return t.squareRoot (w.a.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.squareRoot (w.a.data(), n); } },
        { "zeroFloats", [] (auto& t, Workspace& w, int n) { return t.zeroFloats (w.out.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.zeroF32 (w.out.data(), n); } },
        // Both sides of exponential and logarithm include the copy that refills the operand.
        { "exponential", [] (auto& t, Workspace& w, int n) { return t.exponential (w.refilled(), n); },
          [] (auto& s, Workspace& w, int n) { return s.exponential (w.refilled(), n); } },
        { "logarithm", [] (auto& t, Workspace& w, int n) { return t.logClamped (w.refilled(), 1e-20f, 0.0f, n); },
          [] (auto& s, Workspace& w, int n) { return s.logarithm (w.refilled(), n); } },
        { "magnitude", [] (auto& t, Workspace& w, int n) { return t.magnitude (w.out.data(), w.pairs.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.magnitude (w.pairs.data(), w.out.data(), n); } },
        { "phase", [] (auto& t, Workspace& w, int n) { return t.phase (w.out.data(), w.pairs.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.phase (w.pairs.data(), w.out.data(), n); } },
        { "maxWithIndex", [] (auto& t, Workspace& w, int n) { return t.maxWithIndex (w.a.data(), &w.value, &w.index, n); },
          [] (auto& s, Workspace& w, int n) { return s.maxWithIndex (w.a.data(), n, &w.value, &w.index); } },
        { "maxElementwise", [] (auto& t, Workspace& w, int n) { return t.maxElementwise (w.out.data(), w.a.data(), n); },
          [] (auto& s, Workspace& w, int n) { return s.maxEvery (w.a.data(), w.out.data(), n); } },
        { "dotProduct", [] (auto& t, Workspace& w, int n) { return t.dotProduct (w.a.data(), w.b.data(), &w.value, n); },
          [] (auto& s, Workspace& w, int n) { return s.dotProduct (w.a.data(), w.b.data(), n, &w.value); } },
        { "multiplyComplexPacked", [] (auto& t, Workspace& w, int n) { return t.multiplyComplexPacked (w.out.data(), w.signs.data(), n / 2); },
          [] (auto& s, Workspace& w, int n) { return s.multiplyPacked (w.signs.data(), w.out.data(), n); } },
    };
    return list;
}

void runPortable (benchmark::State& state, const Operation& op)
{
    const int n = static_cast<int> (state.range (0));
    Workspace w (n);
    const VectorOpTable& table = portableVectorOpTable();
    for (auto _ : state)
        benchmark::DoNotOptimize (op.portable (table, w, n));
    // Counts elements rather than calls, so the rates at 512, 2048 and 4096 can be compared
    // directly.
    state.SetItemsProcessed (state.iterations() * n);
}

// `set` is dereferenced on each pass and must not be null; registration passes only sets that
// kernelSetSupported accepted.
void runKernel (benchmark::State& state, const Operation& op, const KernelSet* set)
{
    const int n = static_cast<int> (state.range (0));
    Workspace w (n);
    for (auto _ : state)
        benchmark::DoNotOptimize (op.kernel (*set, w, n));
    state.SetItemsProcessed (state.iterations() * n);
}

/** Zero fill and copy of `bytes`: the portable side is the vector layer's zero fill and memcpy. */
void runMemory (benchmark::State& state, const KernelSet* set, bool copy)
{
    const int bytes = static_cast<int> (state.range (0));
    // The 64 spare bytes cover the shift below. For a block aligned to 16 bytes it is at most 48 +
    // 4 = 52, so `bytes` bytes still fit after it.
    std::vector<unsigned char> source (std::size_t (bytes) + 64, 1), destination (std::size_t (bytes) + 64);
    // Both blocks one float past a 64-byte boundary, as arrays of the engines often are.
    const auto shifted = [] (std::vector<unsigned char>& v) {
        const auto raw = reinterpret_cast<std::uintptr_t> (v.data());
        // The outer % 64 turns a distance of 64 into 0 for a block already on a boundary. With raw
        // % 64 = 16 the shift is 48 + 4 = 52; with 0 it is 4.
        return v.data() + ((64 - raw % 64) % 64) + 4;
    };
    unsigned char* src = shifted (source);
    unsigned char* dst = shifted (destination);
    const VectorOpTable& table = portableVectorOpTable();
    for (auto _ : state)
    {
        // A null set selects the portable side. The comma expression discards memcpy's pointer and
        // yields 0, giving that arm an int like the kernel call. zeroFloats counts floats, hence
        // bytes / 4: 4096 bytes are 1024 floats, and sizes must be multiples of 4.
        if (copy)
            set != nullptr ? set->copyBytes (src, dst, bytes) : (std::memcpy (dst, src, std::size_t (bytes)), 0);
        else
            set != nullptr ? set->zeroBytes (dst, bytes) : table.zeroFloats (reinterpret_cast<float*> (dst), bytes / 4);
        // The calls' results are dropped here, so this barrier makes the compiler treat the
        // written bytes as observed and keep the stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (state.iterations() * bytes);
}

// The variable exists for its initializer, which registers the benchmarks as a side effect during
// static initialization. The set of benchmarks depends on the processor, so it is built at run
// time.
const int registered = [] {
    std::vector<const KernelSet*> sets;
    // Sets the processor lacks are left out, since running their instructions could fault. The
    // order here is also the order of registration.
    for (const KernelSet* set : { &kernAvx::entryPoints, &kernSse4::entryPoints, &kernSse3::entryPoints, &kernSse2::entryPoints })
        if (kernelSetSupported (*set))
            sets.push_back (set);

    for (const Operation& op : operations())
    {
        // The temporary string lives until the end of the statement, and the library keeps its own
        // copy of the name.
        benchmark::RegisterBenchmark ((std::string (op.name) + "/portable").c_str(), runPortable, op)->Arg (512)->Arg (2048)->Arg (4096);
        for (const KernelSet* set : sets)
            benchmark::RegisterBenchmark ((std::string (op.name) + "/" + set->name).c_str(), runKernel, op, set)->Arg (512)->Arg (2048)->Arg (4096);
    }
    for (const bool copy : { false, true })
    {
        const std::string name = copy ? "copyBytes/" : "zeroBytes/";
        // The nullptr reaches runMemory as its `set` and selects the portable side. The largest
        // argument, 4 << 20, is 4194304 bytes.
        benchmark::RegisterBenchmark ((name + "portable").c_str(), runMemory, nullptr, copy)->Arg (4096)->Arg (65536)->Arg (4 << 20);
        for (const KernelSet* set : sets)
            benchmark::RegisterBenchmark ((name + set->name).c_str(), runMemory, set, copy)->Arg (4096)->Arg (65536)->Arg (4 << 20);
    }
    return 0;
}();
} // namespace
