#include "library/samples/PreparedSample.h"
#include "player/engine/VendrilEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
/** Keeps the settings file and the render cache in a folder of the benchmark's own. */
const juce::File& benchFolder()
{
    static const juce::File folder = [] {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vendril-engine-bench", "");
        made.createDirectory();
        setenv ("HOME", made.getFullPathName().toRawUTF8(), 1);
        return made;
    }();

    return folder;
}

VendrilEngine::Ptr makeEngine()
{
    RenderCacheSettings cache;
    cache.folder = benchFolder().getChildFile ("cache");
    return new VendrilEngine (nullptr, cache);
}

void setNumber (VendrilEngine& engine, int slot, const char* name, double value)
{
    engine.getLoop (slot)->getControllable()->getParameter (name)->getValue()->setFromDouble (value);
}

// Construction of an engine (its destruction is not timed): 72 loops, the dispatcher's list and index, the
// default loop state. Reports the paths, the saved paths and the loops' ring memory.
void engineConstruction (benchmark::State& state)
{
    int paths = 0, saved = 0;

    for (auto _ : state)
    {
        auto engine = makeEngine();
        state.PauseTiming();
        paths = engine->getDispatcher().getParameters().size();
        saved = captureStateAsXml (engine->getDispatcher())->getFirstChildElement()->getNumChildElements();
        engine = nullptr;
        state.ResumeTiming();
    }

    state.counters["paths"] = paths;
    state.counters["savedPaths"] = saved;
    // Each loop keeps two channels of float rings of the memory size rounded up to a power of two.
    state.counters["ringBytes"] = VendrilEngine::numLoops * 2.0 * juce::nextPowerOfTwo (VendrilLoop::engineMemorySize) * sizeof (float);
}
BENCHMARK (engineConstruction)->Unit (benchmark::kMillisecond)->Iterations (10);

// One 512-sample block at 44100 Hz through the engine's output with 72 loops, each playing an
// 8-second stereo sample from memory with resampling 1.5, gain XY 0.9, balance 0.3, a band-pass
// EQ at the steepest slope and the envelope past its attack; master neutral, converter bypassed.
// The block is 11.6 ms of audio, so 1.16 ms is 10 % of one core (goal: at most 10 %).
void engineBlock72Loops (benchmark::State& state)
{
    constexpr int blockSize = 512, length = 8 * 44100;
    auto engine = makeEngine();
    auto* output = engine->getAudioSource();
    output->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    juce::Random random (72);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
    {
        juce::AudioBuffer<float> sample (2, length);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                sample.setSample (channel, i, random.nextFloat() * 0.02f - 0.01f);

        auto* loop = engine->getLoop (slot);
        loop->getSampleSource().jobFinished (PreparedSample::createFromForward ("noise" + juce::String (slot), nullptr, std::move (sample)), 0);
        setNumber (*engine, slot, "resamplingRatio", 1.5);
        setNumber (*engine, slot, "gain.xyMode", 0.9);
        setNumber (*engine, slot, "balance", 0.3);
        loop->getControllable()->getParameter ("filterType")->getValue()->setFromString ("Band");
        loop->getControllable()->getParameter ("filterSlope")->getValue()->setFromString ("72dB");
        engine->trigger (slot, true, 1.0f);
    }

    juce::AudioBuffer<float> buffer (VendrilEngine::numOutputChannels, blockSize);

    for (int block = 0; block < 200; ++block)
        output->getNextAudioBlock ({ &buffer, 0, blockSize });

    int active = 0;

    for (auto* loop : engine->getLoops())
        active += loop->isActive() ? 1 : 0;

    for (auto _ : state)
    {
        output->getNextAudioBlock ({ &buffer, 0, blockSize });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["activeLoops"] = active;
    output->releaseResources();
}
BENCHMARK (engineBlock72Loops)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
} // namespace
