#include "dsp/stretch/resample/CFastResample.h"
#include "dsp/stretch/resample/CResampleBase.h"
#include "dsp/stretch/resample/ResamplerFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// One stereo block of 512 frames through the phase-vocoder engines' eight-point resampler.
void fastResampleStereo512 (benchmark::State& state)
{
    const float factor = float (state.range (0)) / 1000.0f;
    CFastResample resampler (2, 4096);
    resampler.init();
    std::vector<float> left (512), right (512), outLeft (2048), outRight (2048);
    for (size_t n = 0; n < left.size(); ++n)
        left[n] = right[n] = std::sin (0.01f * float (n));
    float* in[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    for (auto _ : state)
        benchmark::DoNotOptimize (resampler.process (in, 512, out, factor));
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (fastResampleStereo512)->Arg (500)->Arg (1000)->Arg (1500);

// One interleaved stereo block of 1024 frames through the quality-3 band-limited resampler
// (the Pro engine's and pitch tracker's resampler); argument: output rate for 44100 Hz input.
void sincResampleStereo1024 (benchmark::State& state)
{
    const float outputRate = float (state.range (0));
    CResampleBase* resampler = nullptr;
    openResampler (&resampler, 3, 1024, 2, resampleFloatType);
    std::vector<float> in (2 * 1024), out (2 * size_t (resampler->getMaxOutputFrames (1024, 44100.0f, outputRate)));
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = std::sin (0.01f * float (n / 2));
    for (auto _ : state)
        benchmark::DoNotOptimize (resampler->process (in.data(), out.data(), 44100.0f, outputRate, 2, 1024));
    state.SetItemsProcessed (state.iterations() * 1024);
    closeResampler (&resampler);
}
BENCHMARK (sincResampleStereo1024)->Arg (11025)->Arg (48000)->Arg (88200);
} // namespace
