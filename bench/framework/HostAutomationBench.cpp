#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/TestAutomatedProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using hrbControllableLib::ParameterTypes;

constexpr int numPublished = 648;

/** A processor publishing as many double parameters (0 to 100) as the player does. */
struct PublishingProcessor
{
    PublishingProcessor()
    {
        for (int i = 0; i < numPublished; ++i)
        {
            auto parameter = ParameterTypes::floatType().createParameter ("slot" + juce::String (i / 9) + ".p" + juce::String (i % 9));
            parameter->getMinimum()->setFromDouble (0.0);
            parameter->getMaximum()->setFromDouble (100.0);
            controllable->addParameter (parameter.get());
            processor.addAutomatedParameter (*parameter);
        }
    }

    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> controllable { new hrbControllableLib::BasicControllable() };
    vendril::test::TestAutomatedProcessor processor;
};

// The host sets and reads back every published parameter once, as automation of all 648 within
// one block would; the time reported is for all 648.
void hostSetsAndReadsEveryParameter (benchmark::State& state)
{
    PublishingProcessor published;
    const auto& parameters = published.processor.getParameters();
    float value = 0.0f;

    for (auto _ : state)
    {
        value = value > 0.99f ? 0.0f : value + 0.001f;

        for (auto* parameter : parameters)
        {
            parameter->setValue (value);
            benchmark::DoNotOptimize (parameter->getValue());
        }
    }
}
BENCHMARK (hostSetsAndReadsEveryParameter)->Unit (benchmark::kMicrosecond);

// The host asks for the text of a value of every published parameter, as an automation lane
// display of all of them would.
void hostAsksTextsOfEveryParameter (benchmark::State& state)
{
    PublishingProcessor published;
    const auto& parameters = published.processor.getParameters();

    for (auto _ : state)
        for (auto* parameter : parameters)
            benchmark::DoNotOptimize (parameter->getText (0.123456f, 128));
}
BENCHMARK (hostAsksTextsOfEveryParameter)->Unit (benchmark::kMicrosecond);
} // namespace
