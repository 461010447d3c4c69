// The portable FFT object at every order the engines use, and beside FFTW (single precision,
// FFTW_MEASURE, one thread, planning outside the timing) at the sizes of the comparison.

#include "dsp/vector/VectorOps.h"
#include "dsp/vector/fft/ChrbfFFT_If.h"
#include "dsp/vector/ops/PortableVectorOpTable.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
std::vector<float> testSignal (int n)
{
    std::vector<float> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[std::size_t (i)] = float ((i * 37) % 101) / 101.0f - 0.5f;
    return x;
}

/** An FFT object of the plain level, made and destroyed through its table. */
class PortableFft
{
public:
    explicit PortableFft (int n) : ops (portableVectorOpTable()) { ops.createFft (&fft, n, 1, 0); }
    ~PortableFft() { ops.destroyFft (&fft); }
    ChrbfFFT_If& operator*() { return *fft; }

private:
    const VectorOpTable& ops;
    ChrbfFFT_If* fft = nullptr;
};

void portableForward (benchmark::State& state)
{
    const int n = int (state.range (0));
    PortableFft fft (n);
    std::vector<float> data = testSignal (n), spectrum (data.size());
    for (auto _ : state)
    {
        (*fft).forward (spectrum.data(), data.data());
        benchmark::DoNotOptimize (spectrum.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void portableInverse (benchmark::State& state)
{
    const int n = int (state.range (0));
    PortableFft fft (n);
    std::vector<float> spectrum = testSignal (n), data (spectrum.size());
    for (auto _ : state)
    {
        (*fft).inverse (data.data(), spectrum.data());
        benchmark::DoNotOptimize (data.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

/** FFTW's real forward transform of n floats, planned with FFTW_MEASURE. */
class FftwForward
{
public:
    explicit FftwForward (int n)
        : in (fftwf_alloc_real (std::size_t (n))), out (fftwf_alloc_complex (std::size_t (n / 2 + 1))),
          plan (fftwf_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE))
    {
        const auto x = testSignal (n);
        std::copy (x.begin(), x.end(), in);
    }

    ~FftwForward()
    {
        fftwf_destroy_plan (plan);
        fftwf_free (in);
        fftwf_free (out);
    }

    void run() { fftwf_execute (plan); }

private:
    float* in;
    fftwf_complex* out;
    fftwf_plan plan;
};

void fftwForward (benchmark::State& state)
{
    FftwForward fftw (int (state.range (0)));
    for (auto _ : state)
        fftw.run();
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

/** Both forward transforms in alternating batches; the fastest batch of each is kept, so a
    busy machine slows both alike. Reports the time per transform of each and their ratio. */
void portableToFftwRatio (benchmark::State& state)
{
    const int n = int (state.range (0));
    PortableFft fft (n);
    FftwForward fftw (n);
    std::vector<float> data = testSignal (n), spectrum (data.size());
    const int batch = std::max (1, 100000 / n);
    double bestPortable = 1e30, bestFftw = 1e30;

    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i)
            (*fft).forward (spectrum.data(), data.data());
        benchmark::DoNotOptimize (spectrum.data());
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i)
            fftw.run();
        const auto t2 = Clock::now();
        bestPortable = std::min (bestPortable, std::chrono::duration<double, std::nano> (t1 - t0).count() / batch);
        bestFftw = std::min (bestFftw, std::chrono::duration<double, std::nano> (t2 - t1).count() / batch);
    }
    state.counters["portable_ns"] = bestPortable;
    state.counters["fftw_ns"] = bestFftw;
    state.counters["ratio"] = bestPortable / bestFftw;
}

BENCHMARK (portableForward)->RangeMultiplier (2)->Range (4, 65536);
BENCHMARK (portableInverse)->RangeMultiplier (2)->Range (4, 65536);
BENCHMARK (fftwForward)->Arg (1024)->Arg (2048)->Arg (8192);
BENCHMARK (portableToFftwRatio)->Arg (1024)->Arg (2048)->Arg (8192)->Iterations (300);
} // namespace
