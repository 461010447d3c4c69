/*
 * Times the spectral envelope and the two band splitters on noise, with objects and buffers built
 * before the timed loop so that set-up cost stays out. The creation functions hand back a raw
 * pointer through their first argument, and a unique_ptr takes it over, so the object is deleted
 * when the benchmark function ends. Both splitters are driven through a common
 * SpectralBandSplitter pointer, so one loop serves either.
 */
#include "bench/dsp/stretch/BenchNoise.h"
#include "dsp/stretch/splitter/CFFTSplit.h"
#include "dsp/stretch/splitter/CFFTSplitV3.h"
#include "dsp/stretch/splitter/CSpectralEnvelope.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::vector<float> noise (int n)
{
    return vendril::bench::uniformNoise (n, 7);
}

// One envelope of a 1024-point frame of noise; argument: order.
void spectralEnvelope1024 (benchmark::State& state)
{
    CSpectralEnvelope* created = nullptr;
    createSpectralEnvelope (&created, 1024);
    std::unique_ptr<CSpectralEnvelope> envelope (created);
    envelope->setOrder (static_cast<int> (state.range (0)));
    const auto values = noise (512);
    std::vector<float> magnitudes (1024), result (1024);
    for (auto _ : state)
    {
        // The input is refilled from values before each envelope, so every pass starts from the
        // same 512 magnitudes; the timing includes this refill.
        for (size_t k = 0; k < 512; ++k)
            magnitudes[k] = std::fabs (values[k]);
        benchmark::DoNotOptimize (envelope->compute (magnitudes.data(), result.data()));
    }
}
BENCHMARK (spectralEnvelope1024)->Arg (32)->Arg (128)->Arg (256);

// One stereo hop of 512 frames through a splitter of length 1024 (44.1 kHz); arguments:
// splitter (0 Pro, 1 V3), formant factor x 100.
void bandSplitterStereo512 (benchmark::State& state)
{
    std::unique_ptr<SpectralBandSplitter> splitter;
    if (state.range (0) == 0)
    {
        CFFTSplit* created = nullptr;
        createBandSplitter (&created, 44100, 2, 2000.0f, 1024, 0);
        splitter.reset (created);
    }
    else
    {
        CFFTSplitV3* created = nullptr;
        createBandSplitterV3 (&created, 44100, 2, 1500.0f, 1024, 0);
        splitter.reset (created);
    }
    splitter->setFormantFactor (static_cast<float> (state.range (1)) / 100.0f);
    const auto left = noise (512), right = noise (512);
    // Two outputs of two channels each; a buffer holds 1024 floats, twice the hop.
    std::vector<std::vector<float>> out (4, std::vector<float> (1024));
    float* in[] = { const_cast<float*> (left.data()), const_cast<float*> (right.data()) };
    float* first[] = { out[0].data(), out[1].data() };
    float* second[] = { out[2].data(), out[3].data() };
    for (auto _ : state)
        benchmark::DoNotOptimize (splitter->process (in, first, second, 512, 0.0f));
    // Items are frames: a hop counts as 512 although two channels pass through.
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (bandSplitterStereo512)->Args ({ 0, 100 })->Args ({ 0, 125 })->Args ({ 1, 100 })->Args ({ 1, 125 });
} // namespace
