#include "bench/dsp/stretch/BenchNoise.h"
#include "bench/dsp/stretch/CallTimes.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/stretch/vocoder/CPhaseVocoderV3.h"
#include "dsp/vector/DspMemory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blockFrames = 1024;
constexpr int playerBlock = 128;
constexpr int inputFrames = 1 << 18;

// Stereo output blocks of blockSize frames from a V3 engine of `type` at 44.1 kHz, as the player
// pulls them; arguments: stretch and pitch in thousandths. Items are output frames; the counter
// xRealTime is the processing time over the audio's duration, the others are those of CallTimes
// (goal in 128-frame blocks for the modes the master may run: the longest call at most 50 % of
// the block). The vector level is the process's (BenchMain's --vector_level). gated: the noise
// comes in bursts of 100 ms with 100 ms of digital silence after each, so every burst ends in an
// offset the vocoder continues.
void v3StereoBlocks (benchmark::State& state, int type, int blockSize, bool gated = false)
{
    CKelvaneProV3If* engine = nullptr;
    makeV3Engine (&engine, blockSize, 2, 44100.0f, type, 0.1f);
    float pitch = static_cast<float> (state.range (1)) / 1000.0f;
    engine->setStretchPitch (static_cast<float> (state.range (0)) / 1000.0f, &pitch, false);
    std::vector<float> left = vendril::bench::uniformNoise (inputFrames, 1), right = vendril::bench::uniformNoise (inputFrames, 2);
    constexpr int gatePeriod = 8820;
    for (int i = 0; gated && i < inputFrames; ++i)
        if (i % gatePeriod >= gatePeriod / 2)
            left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] = 0.0f;
    std::vector<float> outLeft (static_cast<size_t> (blockSize)), outRight (static_cast<size_t> (blockSize));
    float* out[2] = { outLeft.data(), outRight.data() };
    int position = 0;
    vendril::bench::CallTimes calls;
    for (auto _ : state)
    {
        const int need = engine->setOutputBlockSize (blockSize);
        if (position + need > inputFrames)
            position = 0;
        float* in[2] = { const_cast<float*> (left.data()) + position, const_cast<float*> (right.data()) + position };
        calls.time ([&] { benchmark::DoNotOptimize (engine->process (in, need, out)); });
        position += need;
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    calls.report (state, blockSize / 44100.0);
    state.counters["xRealTime"] = benchmark::Counter (blockSize / 44100.0, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
    destroyV3Engine (engine);
}

void efficientV3StereoBlock (benchmark::State& state)
{
    v3StereoBlocks (state, v3EngineEfficientV3, blockFrames);
}
BENCHMARK (efficientV3StereoBlock)
    ->Args ({ 1000, 1000 })
    ->Args ({ 1250, 1000 })
    ->Args ({ 750, 1000 })
    ->Args ({ 2000, 1000 })
    ->Args ({ 1000, 1498 })
    ->Args ({ 8000, 1000 });

// "Pro V3" in the player's 128-frame blocks; arguments as above. The portable level's figures
// come from a run with --vector_level=plain.
void proV3StereoBlock128 (benchmark::State& state)
{
    v3StereoBlocks (state, v3EngineProV3, playerBlock);
}
BENCHMARK (proV3StereoBlock128)->Args ({ 1000, 1000 })->Args ({ 1250, 1000 })->Args ({ 750, 1500 });

// "Efficient V3" in the player's 128-frame blocks; arguments as above.
void efficientV3StereoBlock128 (benchmark::State& state)
{
    v3StereoBlocks (state, v3EngineEfficientV3, playerBlock);
}
BENCHMARK (efficientV3StereoBlock128)->Args ({ 1000, 1000 })->Args ({ 1250, 1000 })->Args ({ 750, 1500 });

// "Efficient V3" in 128-frame blocks on noise bursts ending in digital silence; arguments as above.
void efficientV3GatedBlock128 (benchmark::State& state)
{
    v3StereoBlocks (state, v3EngineEfficientV3, playerBlock, true);
}
BENCHMARK (efficientV3GatedBlock128)->Args ({ 1250, 1000 })->Args ({ 750, 1500 });

// SOLO V3 and the mobile engine in the player's 128-frame blocks; arguments as above.
void soloV3StereoBlock128 (benchmark::State& state)
{
    v3StereoBlocks (state, v3EngineSoloV3, 128);
}
BENCHMARK (soloV3StereoBlock128)->Args ({ 1250, 1000 });

void mobileV3StereoBlock128 (benchmark::State& state)
{
    v3StereoBlocks (state, v3EngineMobileV3, 128);
}
BENCHMARK (mobileV3StereoBlock128)->Args ({ 1250, 1000 });

// Creating and destroying a stereo "Pro V3" engine at 44.1 kHz (the player's block size 1024 and
// minimum factor 0.1). Counters: the DSP memory one engine holds, in bytes, and the frame need
// that the probe setOutputBlockSize(128) gives on a fresh engine.
std::size_t dspBytes = 0;

void* countingAllocate (std::size_t bytes)
{
    dspBytes += bytes;
    return std::malloc (bytes);
}

void proV3Creation (benchmark::State& state)
{
    const DspMemoryHooks previous = installDspMemoryHooksForTesting ({ &countingAllocate, &std::free });
    std::size_t held = 0;
    int probeNeed = 0;
    for (auto _ : state)
    {
        dspBytes = 0;
        CKelvaneProV3If* engine = nullptr;
        makeV3Engine (&engine, blockFrames, 2, 44100.0f, v3EngineProV3, 0.1f);
        held = dspBytes;
        probeNeed = engine->setOutputBlockSize (playerBlock);
        destroyV3Engine (engine);
    }
    installDspMemoryHooksForTesting (previous);
    state.counters["dspBytes"] = static_cast<double> (held);
    state.counters["probeNeed128"] = probeNeed;
}
BENCHMARK (proV3Creation)->Unit (benchmark::kMillisecond);

// One stereo frame (all ten stages) of the V3 phase vocoder at 4096 points; argument: the
// synthesis hop for an analysis hop of 512.
void phaseVocoderV3StereoFrame (benchmark::State& state)
{
    const int synthesisHop = static_cast<int> (state.range (0));
    CPhaseVocoderV3 vocoder;
    vocoder.init (4096, 512, 512, 1.0f, 2);
    vocoder.reset();
    vocoder.reconfigure (4096, 512, synthesisHop, static_cast<float> (synthesisHop) / 512.0f);
    const std::vector<float> left = vendril::bench::uniformNoise (inputFrames, 3),
                             right = vendril::bench::uniformNoise (inputFrames, 4);
    std::vector<float> hopLeft (4096), hopRight (4096);
    float* buffers[2] = { hopLeft.data(), hopRight.data() };
    int position = 0;
    vendril::bench::CallTimes calls;
    for (auto _ : state)
    {
        std::copy_n (left.begin() + position, 512, hopLeft.begin());
        std::copy_n (right.begin() + position, 512, hopRight.begin());
        for (int stage = 0; stage < 10; ++stage)
            benchmark::DoNotOptimize (vocoder.step (buffers, nullptr, buffers, stage));
        position = (position + 512) % (inputFrames - 512);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (phaseVocoderV3StereoFrame)->Arg (512)->Arg (256)->Arg (1024);
} // namespace
