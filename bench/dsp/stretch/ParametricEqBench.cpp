#include "dsp/stretch/eq/CParametricEq.h"

#include <benchmark/benchmark.h>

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
} // namespace
