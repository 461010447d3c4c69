#include "library/samples/PreparedSample.h"
#include "library/samples/SampleAudio.h"
#include "player/engine/IdleHeapRelease.h"
#include "player/engine/VendrilEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <thread>
#include <unistd.h>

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

/** The frames of each loop's sample in the benchmarks below: 8 seconds at 44100 Hz, stereo. */
constexpr int loopSampleFrames = 8 * 44100;

/** Puts a sample of quiet noise on every loop, as a finished preparation delivers it. */
void loadNoiseLoops (VendrilEngine& engine)
{
    juce::Random random (72);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
    {
        SampleAudio sample (2, loopSampleFrames);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < loopSampleFrames; ++i)
                sample.getBuffer().setSample (channel, i, random.nextFloat() * 0.02f - 0.01f);

        engine.getLoop (slot)->getSampleSource().jobFinished (PreparedSample::create ("noise" + juce::String (slot), nullptr, std::move (sample)), 0);
    }
}

/** The process's resident memory in MiB (Linux: the second field of /proc/self/statm, in pages). */
double residentMiB()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Memory of 72 loops holding an 8-second stereo sample each, against the sample data itself
// (goal: at most 1.25 times; a sample is held once, forward, whichever way it plays), and what
// stays resident after the engine is gone (goal: nothing).
// A first engine made and destroyed before the measurement starts the process-wide objects, which
// stay by design. residualAtOnceMiB is read as the allocator leaves it when the engine goes;
// residualMiB once the engines' idle delay has passed and the free pages have gone back;
// trimmedResidualMiB after the benchmark returns them itself, which tells memory still held from
// memory kept free.
void engineMemory72Loops (benchmark::State& state)
{
    {
        const auto warmUp = makeEngine();
    }
    const double sampleMiB = VendrilEngine::numLoops * 2.0 * loopSampleFrames * sizeof (float) / (1024.0 * 1024.0);
    double added = 0.0, residualAtOnce = 0.0, residual = 0.0, trimmed = 0.0;

    for (auto _ : state)
    {
        malloc_trim (0);
        const double before = residentMiB();
        auto engine = makeEngine();
        loadNoiseLoops (*engine);
        added = residentMiB() - before;
        engine = nullptr;
        residualAtOnce = residentMiB() - before;
        std::this_thread::sleep_for (IdleHeapRelease::idleDelay + std::chrono::seconds (1));
        residual = residentMiB() - before;
        malloc_trim (0);
        trimmed = residentMiB() - before;
    }

    state.counters["sampleMiB"] = sampleMiB;
    state.counters["addedMiB"] = added;
    state.counters["addedPerSampleData"] = added / sampleMiB;
    state.counters["residualAtOnceMiB"] = residualAtOnce;
    state.counters["residualMiB"] = residual;
    state.counters["trimmedResidualMiB"] = trimmed;
}
BENCHMARK (engineMemory72Loops)->Unit (benchmark::kMillisecond)->Iterations (1);

// One 512-sample block at 44100 Hz through the engine's output with 72 loops, each playing an
// 8-second stereo sample from memory with resampling 1.5, gain XY 0.9, balance 0.3, a band-pass
// EQ at the steepest slope and the envelope past its attack; master neutral, converter bypassed.
// The block is 11.6 ms of audio, so 1.16 ms is 10 % of one core (goal: at most 10 %).
void engineBlock72Loops (benchmark::State& state)
{
    constexpr int blockSize = 512;
    auto engine = makeEngine();
    auto* output = engine->getAudioSource();
    output->prepareToPlay (blockSize, VendrilEngine::engineSampleRate);
    loadNoiseLoops (*engine);

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
    {
        auto* loop = engine->getLoop (slot);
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
