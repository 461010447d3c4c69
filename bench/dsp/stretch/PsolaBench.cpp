#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/psola/CPitchMarks.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesis.h"
#include "dsp/stretch/psola/PSOLASynthForKelvaneProV3/CPSOLASynthesis.h"
#include "dsp/stretch/psola/hrbSPAdapter/CKKF.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A harmonic tone of about 220 Hz at 44.1 kHz with a little noise.
std::vector<float> tone (int n)
{
    std::mt19937 generator (1);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
    std::vector<float> y (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        y[static_cast<size_t> (i)] = 0.4f * std::sin (0.03134f * static_cast<float> (i))
                                     + 0.2f * std::sin (0.09402f * static_cast<float> (i)) + noise (generator);
    return y;
}

// The Pro engine's analysis (44.1 kHz, F = W = 512) on one stereo block of 512 frames.
void psolaAnalysisStereo512 (benchmark::State& state)
{
    CPitchMarks marks;
    marks.reserve (2048);
    CPSOLAAnalysisIf* created = nullptr;
    createPsolaAnalysis (&created, &marks, 44100.0f, -1, 2, false, 1, 0);
    std::unique_ptr<CPSOLAAnalysisIf> analysis (created);
    const auto signal = tone (1 << 16);
    size_t at = 0;
    for (auto _ : state)
    {
        float* in[] = { const_cast<float*> (signal.data()) + at, const_cast<float*> (signal.data()) + at };
        analysis->analyse (in, 512);
        at = (at + 512) % (signal.size() - 512);
        if (marks.getCount() > 256)
            marks.keepLast (128);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (psolaAnalysisStereo512);

// The correlation and peak search of one analysis frame (N = 1024, W = 512).
void kkfCorrelate512 (benchmark::State& state)
{
    hrbSPAdapter::CKKF* created = nullptr;
    createKkf (&created, 1024);
    std::unique_ptr<hrbSPAdapter::CKKF> kkf (created);
    const auto signal = tone (1024);
    for (auto _ : state)
    {
        kkf->correlate (signal.data(), signal.data() + 256, 512, 512);
        benchmark::DoNotOptimize (kkf->findPeak (256, 0, 256));
    }
}
BENCHMARK (kkfCorrelate512);

using SynthesisIf = PSOLASynthForKelvanePro::CPSOLASynthesisIf;

// Marks every 200.45 samples over the whole signal.
void markSignal (CPitchMarks& marks, const std::vector<float>& signal)
{
    for (int k = 0; k * 200.45 < static_cast<double> (signal.size()); ++k)
        marks.addMark (static_cast<int> (std::lround (k * 200.45)), 12.0f, 0.0f, 0.0f, 0.0f);
}

// Pulls stereo blocks of 512 frames, feeding the planned input need; when the signal runs short
// the synthesis is set up again by `restart` (untimed).
void pullBlocks (benchmark::State& state, SynthesisIf& synthesis, const std::vector<float>& signal,
                 const std::function<void()>& restart)
{
    std::vector<float> left (512), right (512);
    float* out[] = { left.data(), right.data() };
    restart();
    int consumed = 0;
    for (auto _ : state)
    {
        const int need = synthesis.planInputNeed();
        if (need < 0 || consumed + need > static_cast<int> (signal.size()))
        {
            state.PauseTiming();
            restart();
            consumed = 0;
            state.ResumeTiming();
            continue;
        }
        float* in[] = { const_cast<float*> (signal.data()) + consumed, const_cast<float*> (signal.data()) + consumed };
        benchmark::DoNotOptimize (synthesis.process (in, need, out));
        consumed += need;
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

// Plain grains over marks one period apart; arguments: variant (0 Pro, 1 V3), time factor x 100.
void psolaSynthesisStereo512 (benchmark::State& state)
{
    const auto signal = tone (1 << 18);
    CPitchMarks marks;
    markSignal (marks, signal);
    SynthesisIf* created = nullptr;
    if (state.range (0) == 0)
        createPsolaSynthesis (&created, &marks, 512, 2, 0);
    else
        createPsolaSynthesisV3 (&created, &marks, 512, 2, 0);
    std::unique_ptr<SynthesisIf> synthesis (created);
    pullBlocks (state, *synthesis, signal, [&] {
        synthesis->reset();
        synthesis->setGrainResamplingOff (true);
        synthesis->setTimeFactor (static_cast<float> (state.range (1)) / 100.0f);
    });
}
BENCHMARK (psolaSynthesisStereo512)->Args ({ 0, 100 })->Args ({ 0, 200 })->Args ({ 1, 50 })->Args ({ 1, 200 });

// The Pro synthesis with resampled grains at pitch 1.5 (the SOLO engine's mode 5).
void psolaResamplingGrainsStereo512 (benchmark::State& state)
{
    const auto signal = tone (1 << 18);
    CPitchMarks marks;
    markSignal (marks, signal);
    SynthesisIf* created = nullptr;
    createPsolaSynthesis (&created, &marks, 512, 2, 0);
    std::unique_ptr<SynthesisIf> synthesis (created);
    pullBlocks (state, *synthesis, signal, [&] {
        synthesis->reset();
        synthesis->setPitchFactor (1.5f);
    });
}
BENCHMARK (psolaResamplingGrainsStereo512);
} // namespace
