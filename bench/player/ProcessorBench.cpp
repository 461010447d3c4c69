#include "player/processor/VendrilPluginProcessor.h"

#include <benchmark/benchmark.h>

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

// Construction and destruction of the processor: the player instance (library database, engine
// with 72 loops) and the 648 host parameters.
void processorConstruction (benchmark::State& state)
{
    useBenchHome();
    int parameters = 0;

    for (auto _ : state)
    {
        VendrilPluginProcessor processor;
        parameters = processor.getParameters().size();
    }

    state.counters["hostParameters"] = parameters;
}
BENCHMARK (processorConstruction)->Unit (benchmark::kMillisecond)->Iterations (10);

/** A processor whose every loop has values other than the defaults on its host parameters. */
std::unique_ptr<VendrilPluginProcessor> makeFullPlayer()
{
    useBenchHome();
    auto processor = std::make_unique<VendrilPluginProcessor>();
    auto& dispatcher = processor->getEngine().getDispatcher();

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        for (const auto& column : VendrilPluginProcessor::getHostParameterColumns())
        {
            auto* parameter = dispatcher.getParameter (juce::String (column.pathPattern).replace ("$", juce::String (slot)));
            const auto minimum = parameter->getMinimum()->getAsDouble(), maximum = parameter->getMaximum()->getAsDouble();
            parameter->getValue()->setFromDouble (minimum + (maximum - minimum) * (0.3 + slot / 360.0));
        }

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
