#include "player/processor/VendrilPluginProcessor.h"
#include "tests/player/state/FullPlayerState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
/** Keeps the settings, the library and the render cache in a folder of the benchmark's own. */
void useBenchHome()
{
    static const juce::File folder = [] {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vendril-processor-bench", "");
        made.createDirectory();
        setenv ("HOME", made.getFullPathName().toRawUTF8(), 1);
        return made;
    }();
    juce::ignoreUnused (folder);
}

// Construction of the processor: the player instance (library database, engine with 72 loops)
// and the 648 host parameters (goal: at most 60 ms). Its destruction is not timed; the counter
// destructionMs gives the mean of that apart.
void processorConstruction (benchmark::State& state)
{
    useBenchHome();
    int parameters = 0;
    double destructionSeconds = 0.0;

    for (auto _ : state)
    {
        auto processor = std::make_unique<VendrilPluginProcessor>();
        state.PauseTiming();
        parameters = processor->getParameters().size();
        const auto start = std::chrono::steady_clock::now();
        processor = nullptr;
        destructionSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }

    state.counters["hostParameters"] = parameters;
    state.counters["destructionMs"] = 1000.0 * destructionSeconds / static_cast<double> (state.iterations());
}
BENCHMARK (processorConstruction)->Unit (benchmark::kMillisecond)->Iterations (10);

/** A processor whose every loop has values other than the defaults on its host parameters. */
std::unique_ptr<VendrilPluginProcessor> makeFullPlayer()
{
    useBenchHome();
    auto processor = std::make_unique<VendrilPluginProcessor>();
    vendril::test::setEveryHostParameterAwayFromDefault (*processor);
    return processor;
}

void reportState (benchmark::State& state, VendrilPluginProcessor& processor, const juce::MemoryBlock& blob)
{
    state.counters["blobBytes"] = (double) blob.getSize();
    state.counters["savedPaths"] = captureStateAsXml (processor.getEngine().getDispatcher())->getFirstChildElement()->getNumChildElements();
}

// getStateInformation of a full player state (goal with the restore below: 20 ms together).
void stateSave (benchmark::State& state)
{
    const auto processor = makeFullPlayer();
    juce::MemoryBlock blob;

    for (auto _ : state)
    {
        blob.reset();
        processor->getStateInformation (blob);
    }

    reportState (state, *processor, blob);
}
BENCHMARK (stateSave)->Unit (benchmark::kMillisecond)->Iterations (20);

// setStateInformation of that state into the processor that holds it.
void stateRestore (benchmark::State& state)
{
    const auto processor = makeFullPlayer();
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    for (auto _ : state)
        processor->setStateInformation (blob.getData(), (int) blob.getSize());

    reportState (state, *processor, blob);
}
BENCHMARK (stateRestore)->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace
