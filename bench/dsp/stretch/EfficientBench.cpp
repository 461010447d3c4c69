#include "bench/dsp/stretch/BenchNoise.h"
#include "bench/dsp/stretch/CallTimes.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/vector/VectorOps.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int playerBlock = 128;
constexpr float sampleRate = 44100.0f;
constexpr int inputFrames = 1 << 19;

// One stereo stream of a Pro-family mode at 44.1 kHz pulled in the player's 128-frame blocks;
// arguments: stretch and pitch in thousandths. Counters: those of CallTimes, over blocks whose 128
// frames last 2.9 ms. Goal for every mode the master may run: the longest call at most 50 % of
// the block.
template <int mode>
void stereoStream (benchmark::State& state)
{
    CKelvaneProIf* engine = nullptr;
    makeProEngine (&engine, playerBlock, 2, sampleRate, mode);
    float pitch = static_cast<float> (state.range (1)) / 1000.0f;
    engine->setStretchPitch (static_cast<float> (state.range (0)) / 1000.0f, &pitch, false);
    const std::vector<float> left = vendril::bench::uniformNoise (inputFrames, 1),
                             right = vendril::bench::uniformNoise (inputFrames, 2);
    std::vector<float> outLeft (playerBlock), outRight (playerBlock);
    float* out[2] = { outLeft.data(), outRight.data() };
    int position = 0;
    vendril::bench::CallTimes calls;
    for (auto _ : state)
    {
        const int need = engine->setOutputBlockSize (playerBlock);
        if (position + need > inputFrames)
            position = 0;
        float* in[2] = { const_cast<float*> (left.data()) + position, const_cast<float*> (right.data()) + position };
        calls.time ([&] { benchmark::DoNotOptimize (engine->process (in, need, out)); });
        position += need;
    }
    state.SetItemsProcessed (state.iterations() * playerBlock);
    calls.report (state, playerBlock / static_cast<double> (sampleRate));
    destroyProEngine (&engine);
}
BENCHMARK_TEMPLATE (stereoStream, proEngineEfficient)->Args ({ 1000, 1000 })->Args ({ 1250, 1000 })->Args ({ 750, 1500 });
BENCHMARK_TEMPLATE (stereoStream, proEnginePro)->Args ({ 1000, 1000 })->Args ({ 1250, 1000 })->Args ({ 750, 1500 });
// SOLO: with the pitch tracker (mode 4) and with resampled grains (mode 5).
BENCHMARK_TEMPLATE (stereoStream, proEngineSolo)->Args ({ 1250, 1000 });
BENCHMARK_TEMPLATE (stereoStream, proEngineSoloResampled)->Args ({ 1250, 1000 });

// Creating one stereo "Pro" engine at 44.1 kHz (the player recreates it when the mode changes).
void proCreation (benchmark::State& state)
{
    for (auto _ : state)
    {
        CKelvaneProIf* engine = nullptr;
        benchmark::DoNotOptimize (makeProEngine (&engine, playerBlock, 2, sampleRate, proEnginePro));
        destroyProEngine (&engine);
    }
}
BENCHMARK (proCreation)->Unit (benchmark::kMillisecond);
} // namespace
