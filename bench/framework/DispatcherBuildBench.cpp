/*
 * Times the construction of a dispatcher over a large, fixed set of targets. The targets, their
 * parameters and the forwarding strategy are built once before the loop and shared by the
 * iterations; each iteration makes a new dispatcher, checks its parameter count and destroys it
 * with the clock stopped.
 */
#include "framework/lib/forwarding/DispatchingControllable.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"

#include <benchmark/benchmark.h>

namespace
{
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;

/** The player's dispatcher in size: 72 loops of 100 parameters, each under a path of its own. */
constexpr int targetCount = 72;
constexpr int parametersPerTarget = 100;

// Returns the same array on each call, so the provider adds next to nothing to the measured time.
struct FixedTargets final : public hrbControllableLib::TargetProvider
{
    const juce::ReferenceCountedArray<hrbControllableAPI::Controllable>& getTargets() override { return targets; }
    juce::ReferenceCountedArray<hrbControllableAPI::Controllable> targets;
};

void buildDispatcherOverLoopSizedTargets (benchmark::State& state)
{
    juce::ReferenceCountedObjectPtr<FixedTargets> provider (new FixedTargets());

    for (int target = 0; target < targetCount; ++target)
    {
        auto* loop = new BasicControllable();
        provider->targets.add (loop);

        // Names run from loop0.parameter0 to loop71.parameter99, 7200 in total.
        for (int i = 0; i < parametersPerTarget; ++i)
            loop->addParameter (ParameterTypes::floatType().createParameter ("loop" + juce::String (target) + ".parameter" + juce::String (i)).get());
    }

    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy (new hrbControllableLib::ForwardToFirstStrategy());

    for (auto _ : state)
    {
        juce::ReferenceCountedObjectPtr<hrbControllableLib::DispatchingControllable> dispatcher (
            new hrbControllableLib::DispatchingControllable (*strategy, provider.get()));

        // A dispatcher that gathered fewer parameters would look faster than it is, so a wrong
        // count marks the run as failed.
        if (dispatcher->getParameters().size() != targetCount * parametersPerTarget)
            state.SkipWithError ("the dispatcher lost parameters");

        benchmark::DoNotOptimize (dispatcher);
        state.PauseTiming();
        // Releasing the last reference destroys the dispatcher, which the paused clock keeps out
        // of the result.
        dispatcher = nullptr;
        state.ResumeTiming();
    }

    state.counters["parameters"] = targetCount * parametersPerTarget;
}
BENCHMARK (buildDispatcherOverLoopSizedTargets)->Unit (benchmark::kMillisecond);
} // namespace
