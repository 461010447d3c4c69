#include "dsp/stretch/eq/CParametricEq.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
// The player's per-loop EQ: 44100 Hz stereo, frequency and Q set every block of 128 frames.
void parametricEqStereo128 (benchmark::State& state)
{
    hParamEQ::CParametricEq* eq = nullptr;
    hParamEQ::createParametricEq (&eq, 44100.0f, 2);
    eq->setFilterType (hParamEQ::lowPass);
    std::vector<float> left (128, 0.25f), right (128, -0.25f);
    float* channels[2] = { left.data(), right.data() };
    float frequency = 1000.0f;
    for (auto _ : state)
    {
        frequency = frequency > 10000.0f ? 1000.0f : frequency * 1.01f;
        eq->setParameter (hParamEQ::frequencyHzParameter, frequency);
        eq->setParameter (hParamEQ::qParameter, 0.7f);
        benchmark::DoNotOptimize (eq->process (channels, channels, 128));
    }
    state.SetItemsProcessed (state.iterations() * 128);
    hParamEQ::destroyParametricEq (&eq);
}
BENCHMARK (parametricEqStereo128);

// The player's per-loop EQ at its steepest slope: six band-pass stages over 44100 Hz stereo as one
// cascade, a 512-frame block in calls of the argument's frames: 64 while the player ramps the
// frequency or Q, the whole block otherwise.
void parametricEqCascadeBand72dBStereo512 (benchmark::State& state)
{
    constexpr int stageCount = 6, blockSize = 512;
    const int stepSize = static_cast<int> (state.range (0));
    std::array<hParamEQ::CParametricEq*, stageCount> stages {};
    for (auto& stage : stages)
    {
        hParamEQ::createParametricEq (&stage, 44100.0f, 2);
        stage->setFilterType (hParamEQ::bandPass);
        stage->setParameter (hParamEQ::frequencyHzParameter, 5000.0f);
        stage->setParameter (hParamEQ::qParameter, 0.5f);
    }
    std::vector<float> left (blockSize), right (blockSize);
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = n % 2 == 0 ? 0.25f : -0.25f;
        right[n] = n % 3 == 0 ? 0.25f : -0.125f;
    }
    for (auto _ : state)
        for (int step = 0; step < blockSize; step += stepSize)
        {
            float* channels[2] = { left.data() + step, right.data() + step };
            benchmark::DoNotOptimize (hParamEQ::CParametricEq::processCascade (stages.data(), stageCount, channels, stepSize));
        }
    state.SetItemsProcessed (state.iterations() * blockSize);
    for (auto& stage : stages)
        hParamEQ::destroyParametricEq (&stage);
}
BENCHMARK (parametricEqCascadeBand72dBStereo512)->Arg (64)->Arg (512);
} // namespace
