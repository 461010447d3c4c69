// The FFT objects of every vector level at the orders the engines use, the forward entry point of
// each processor level alone, and FFTW beside them (single precision, FFTW_MEASURE, one thread,
// planning outside the timing). The ratio benchmarks time a level's object against FFTW's forward
// transform in alternating batches.

#include "bench/dsp/VectorLevelName.h"
#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/vector/CpuFlags.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorLevelRegistry.h"
#include "dsp/vector/VectorOps.h"
#include "dsp/vector/fft/ChrbfFFT_If.h"
#include "dsp/vector/fft/RealFftEntries.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
// A repeatable signal without a random generator: i * 37 modulo 101 runs through 0 to 100, which
// is mapped to -0.5 up to just below 0.5. For i = 3, 111 % 101 = 10 gives 10 / 101 - 0.5, about
// -0.40. The product stays within int at the largest size used here, 1 << 22.
std::vector<float> testSignal (int n)
{
    std::vector<float> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[std::size_t (i)] = float ((i * 37) % 101) / 101.0f - 0.5f;
    return x;
}

/** An FFT object of one level, made and destroyed through its table. */
class LevelFft
{
public:
    // Keeps a reference to the table, which must outlive this object because the destructor calls
    // destroyFft through it. The pointer is already null when createFft receives its address.
    LevelFft (const VectorOpTable& table, int n) : ops (table) { ops.createFft (&fft, n, 1, 0); }
    ~LevelFft() { ops.destroyFft (&fft); }
    ChrbfFFT_If& operator*() { return *fft; }

private:
    const VectorOpTable& ops;
    ChrbfFFT_If* fft = nullptr;
};

// Both buffers hold n floats, and the destination comes first in the call. Construction of the
// object and the signal lies outside the timed loop.
void objectForward (benchmark::State& state, const VectorOpTable* table)
{
    const int n = int (state.range (0));
    LevelFft fft (*table, n);
    std::vector<float> data = testSignal (n), spectrum (data.size());
    for (auto _ : state)
    {
        (*fft).forward (spectrum.data(), data.data());
        benchmark::DoNotOptimize (spectrum.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

// The test signal stands in for a spectrum here: its values have no meaning as one, they just give
// the transform ordinary numbers to work on.
void objectInverse (benchmark::State& state, const VectorOpTable* table)
{
    const int n = int (state.range (0));
    LevelFft fft (*table, n);
    std::vector<float> spectrum = testSignal (n), data (spectrum.size());
    for (auto _ : state)
    {
        (*fft).inverse (data.data(), spectrum.data());
        benchmark::DoNotOptimize (data.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

/** The forward entry point of a level alone, on a record with the caller's work buffer. */
template <const KernelSet& set, const RfftKernelSet& kernels>
void entryForward (benchmark::State& state)
{
    using Entries = RealFftEntries<set, kernels>;
    const int n = int (state.range (0));
    int order = 0;
    // Finds the exponent of the transform length: n = 256 gives order 8. The length must be a
    // power of two, since another n would round up to a longer transform than the n-float buffers
    // below can hold.
    while ((1 << order) < n)
        ++order;
    int specBytes = 0, initBytes = 0, workBytes = 0;
    // The order of calls matters: getSize reports the three buffer sizes, the buffers are
    // allocated from them, and init then prepares the record that forward needs.
    Entries::getSize (order, RfftFlag::noScaling, 1, &specBytes, &initBytes, &workBytes);
    // The extra byte keeps the init and work vectors non-empty even if a reported size is zero, so
    // data() still points at real storage.
    std::vector<std::uint8_t> spec (static_cast<std::size_t> (specBytes)), init (static_cast<std::size_t> (initBytes) + 1),
        work (static_cast<std::size_t> (workBytes) + 1);
    RfftSpec* record = nullptr;
    Entries::init (&record, order, RfftFlag::noScaling, 1, spec.data(), init.data());
    std::vector<float> data = testSignal (n), spectrum (data.size());
    for (auto _ : state)
    {
        // The source comes first here, the reverse of the object's forward, which takes the
        // destination first.
        Entries::forward (data.data(), spectrum.data(), record, work.data());
        benchmark::DoNotOptimize (spectrum.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

/** FFTW's real transform of n floats in one direction, planned with FFTW_MEASURE. */
class Fftw
{
public:
    // The buffers are allocated before the plan because the plan is bound to their addresses. A
    // real transform of n floats has n / 2 + 1 complex bins, so n = 256 needs 129 of them.
    Fftw (int n, bool forward)
        : real (fftwf_alloc_real (std::size_t (n))), complex (fftwf_alloc_complex (std::size_t (n / 2 + 1))),
          plan (forward ? fftwf_plan_dft_r2c_1d (n, real, complex, FFTW_MEASURE) : fftwf_plan_dft_c2r_1d (n, complex, real, FFTW_MEASURE))
    {
        // The signal is written after planning because FFTW_MEASURE runs trial transforms that
        // overwrite the arrays. For even n the complex buffer holds n + 2 floats (258 for n =
        // 256), hence the longer signal; the real buffer takes its first n.
        const auto x = testSignal (n + 2);
        std::copy (x.begin(), x.begin() + n, real);
        std::copy (x.begin(), x.end(), reinterpret_cast<float*> (complex));
    }

    ~Fftw()
    {
        // The plan goes first, as it refers to the two buffers.
        fftwf_destroy_plan (plan);
        fftwf_free (real);
        fftwf_free (complex);
    }

    // Executes on the buffers given at planning. The library call writes through pointers the
    // compiler cannot follow, so the loops that use it need no DoNotOptimize.
    void run() { fftwf_execute (plan); }

private:
    // Members are initialised in this order, so plan must stay below the buffers it is made from.
    float* real;
    fftwf_complex* complex;
    fftwf_plan plan;
};

void fftwForward (benchmark::State& state)
{
    Fftw fftw (int (state.range (0)), true);
    for (auto _ : state)
        fftw.run();
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void fftwInverse (benchmark::State& state)
{
    Fftw fftw (int (state.range (0)), false);
    for (auto _ : state)
        fftw.run();
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

/** A level's object and FFTW, one direction, in alternating batches; the fastest batch of each is
    kept, so a busy machine slows both alike. Reports the time per transform of each and their
    ratio. */
void objectToFftwRatio (benchmark::State& state, const VectorOpTable* table, bool forward)
{
    const int n = int (state.range (0));
    LevelFft fft (*table, n);
    Fftw fftw (n, forward);
    std::vector<float> data = testSignal (n), result (data.size());
    // Aims at about 100000 samples a batch, so that a timed span is long compared with the clock's
    // resolution: 390 transforms at n = 256, 3 at 32768. From 131072 up the division gives 0 and
    // max raises it to 1, which also keeps the divisions by batch below valid.
    const int batch = std::max (1, 100000 / n);
    double bestObject = 1e30, bestFftw = 1e30;

    using Clock = std::chrono::steady_clock;
    // The library's own time for an iteration covers both batches together, so the comparison is
    // to be read from the counters.
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i)
            forward ? (*fft).forward (result.data(), data.data()) : (*fft).inverse (result.data(), data.data());
        benchmark::DoNotOptimize (result.data());
        // One clock reading ends the object's batch and starts FFTW's, so the two spans are
        // adjacent in time.
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i)
            fftw.run();
        const auto t2 = Clock::now();
        // A span divided by the batch gives nanoseconds per transform: 195000 ns for 390
        // transforms is 500 ns.
        bestObject = std::min (bestObject, std::chrono::duration<double, std::nano> (t1 - t0).count() / batch);
        bestFftw = std::min (bestFftw, std::chrono::duration<double, std::nano> (t2 - t1).count() / batch);
    }
    state.counters["object_ns"] = bestObject;
    state.counters["fftw_ns"] = bestFftw;
    // Below 1 the level's object is faster than FFTW.
    state.counters["ratio"] = bestObject / bestFftw;
}

// A required flag of 0 means the level runs anywhere; otherwise one matching bit in the detected
// flags is enough.
bool processorRuns (const VectorLevelBinding& binding)
{
    return binding.requiredCpuFlag == 0 || (detectCpuFlags() & binding.requiredCpuFlag) != 0;
}

/** Registers the benchmarks of every level this processor runs. */
const bool registered = [] {
    // Registration happens in the initialiser of a namespace-scope constant, because the set of
    // levels is known only at run time and the BENCHMARK macro cannot express it.
    for (const auto& binding : builtVectorLevels())
    {
        if (! processorRuns (binding))
            continue;
        const std::string name = vendril::bench::vectorLevelName (binding.level);
        // The ops pointer is stored with the registration and used when the benchmark runs, so the
        // table must still exist then. The range doubles from 256 to 32768, which makes eight
        // sizes.
        benchmark::RegisterBenchmark ((name + "/objectForward").c_str(), objectForward, binding.ops)->RangeMultiplier (2)->Range (256, 32768);
        benchmark::RegisterBenchmark ((name + "/objectInverse").c_str(), objectInverse, binding.ops)->RangeMultiplier (2)->Range (256, 32768);
        // The fixed count gives each side 100 batches from which its fastest is taken.
        benchmark::RegisterBenchmark ((name + "/forwardToFftw").c_str(), objectToFftwRatio, binding.ops, true)
            ->RangeMultiplier (2)
            ->Range (256, 32768)
            ->Iterations (100);
        benchmark::RegisterBenchmark ((name + "/inverseToFftw").c_str(), objectToFftwRatio, binding.ops, false)
            ->RangeMultiplier (2)
            ->Range (256, 32768)
            ->Iterations (100);
        // The recursive orders (and the last iterative ones), which only offline work reaches.
        benchmark::RegisterBenchmark ((name + "/largeForwardToFftw").c_str(), objectToFftwRatio, binding.ops, true)
            ->Arg (1 << 18)
            ->Arg (1 << 19)
            ->Arg (1 << 20)
            ->Arg (1 << 22)
            ->Iterations (10);
    }
    // The kernel set is a template argument of the entry function and also a field, so that the
    // loop below can ask at run time whether the processor supports it.
    const struct
    {
        const char* name;
        void (*run) (benchmark::State&);
        const KernelSet& set;
    } entries[] = {
        { "avx/entryForward", entryForward<kernAvx::entryPoints, kernAvx::rfftKernels>, kernAvx::entryPoints },
        { "sse4/entryForward", entryForward<kernSse4::entryPoints, kernSse4::rfftKernels>, kernSse4::entryPoints },
        { "sse3/entryForward", entryForward<kernSse3::entryPoints, kernSse3::rfftKernels>, kernSse3::entryPoints },
        { "sse2/entryForward", entryForward<kernSse2::entryPoints, kernSse2::rfftKernels>, kernSse2::entryPoints },
    };
    // Unsupported sets are left out, since running their instructions would stop the whole
    // process.
    for (const auto& entry : entries)
        if (kernelSetSupported (entry.set))
            benchmark::RegisterBenchmark (entry.name, entry.run)->RangeMultiplier (2)->Range (256, 32768);
    benchmark::RegisterBenchmark ("fftw/forward", fftwForward)->RangeMultiplier (2)->Range (256, 32768);
    benchmark::RegisterBenchmark ("fftw/inverse", fftwInverse)->RangeMultiplier (2)->Range (256, 32768);
    return true;
}();
} // namespace
