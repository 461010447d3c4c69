#include "bench/dsp/stretch/BenchNoise.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/vector/VectorOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr int playerBlock = 128;
constexpr float sampleRate = 44100.0f;
constexpr int inputFrames = 1 << 19;

// One stereo stream of a Pro-family mode at 44.1 kHz pulled in the player's 128-frame blocks;
// arguments: stretch and pitch in thousandths. Counters: the share of real time one block takes (its
// 128 frames last 2.9 ms) and the longest single process call, which bounds the block's worst
// case (a block that completes a vocoder frame does all of the frame's work); the first call, which
// also primes the engine, is counted apart from the calls of the running stream.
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
    double first = -1.0, longest = 0.0, total = 0.0;
    for (auto _ : state)
    {
        const int need = engine->setOutputBlockSize (playerBlock);
        if (position + need > inputFrames)
            position = 0;
        float* in[2] = { const_cast<float*> (left.data()) + position, const_cast<float*> (right.data()) + position };
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (engine->process (in, need, out));
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (first < 0.0)
            first = seconds;
        else
            longest = std::max (longest, seconds);
        total += seconds;
        position += need;
    }
    state.SetItemsProcessed (state.iterations() * playerBlock);
    const double blockSeconds = playerBlock / static_cast<double> (sampleRate);
    state.counters["percentOfRealTime"] = 100.0 * total / (static_cast<double> (state.iterations()) * blockSeconds);
    state.counters["firstCallUs"] = first * 1.0e6;
    state.counters["longestCallUs"] = longest * 1.0e6;
    state.counters["longestCallPercentOfBlock"] = 100.0 * longest / blockSeconds;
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
