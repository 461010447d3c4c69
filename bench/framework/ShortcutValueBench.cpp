#include "framework/lib/converters/LogarithmicValueModifier.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/lib/values/GenericShortcutValue.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

// A shortcut read of a plain stored double: one test and one load.
void shortcutRead (benchmark::State& state)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    gain->getValue()->setFromDouble (0.5);
    const hrbControllableLib::FloatShortcutValue shortcut (*gain->getValue());

    for (auto _ : state)
        benchmark::DoNotOptimize (shortcut.get());
}
BENCHMARK (shortcutRead);

// A shortcut read through a forwarding copy with a logarithmic modifier.
void shortcutReadThroughModifier (benchmark::State& state)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    gain->getValue()->setFromDouble (0.5);
    auto gainDb = gain->createForwardingCopy ("gainDb", nullptr);
    gainDb->setValueModifier (new hrbControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    const hrbControllableLib::FloatShortcutValue shortcut (*gainDb->getValue());

    for (auto _ : state)
        benchmark::DoNotOptimize (shortcut.get());
}
BENCHMARK (shortcutReadThroughModifier);

// A shortcut write that changes the value of a parameter without listeners.
void shortcutWrite (benchmark::State& state)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    hrbControllableLib::FloatShortcutValue shortcut (*gain->getValue());
    double value = 0.0;

    for (auto _ : state)
        shortcut.set (value += 1.0);
}
BENCHMARK (shortcutWrite);
} // namespace
