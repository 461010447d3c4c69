/*
 * Measures how long it takes to save and restore the state of a controllable with thousands of
 * parameters of mixed types. One benchmark template does the round trip with either serializer: it
 * takes the text, changes a value and restores. A second benchmark times the steps of the XML path
 * one by one, to show where the time goes. Both build the same controllable before the loop and
 * register it with the serializer before asking for text.
 */
#include "framework/lib/notification/PostponedChangeScope.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/state/CommandLineStateSerializer.h"
#include "framework/toolbox/state/XmlStateSerializer.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

constexpr int engineSizedParameterCount = 7000;

/** About as many parameters as the engine has: doubles, ints, bools, texts and a few lists. */
juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> makeEngineSizedControllable()
{
    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> engine (new hrbControllableLib::BasicControllable());

    for (int i = 0; i < engineSizedParameterCount; ++i)
    {
        // Spreads the parameters over groups of 97: i = 100 becomes loop1.parameter3, and the
        // last, 6999, becomes loop72.parameter15.
        const auto name = "loop" + juce::String (i / 97) + ".parameter" + juce::String (i % 97);
        ParameterDefPtr parameter;

        // The last digit of i picks the type, so the mix is fixed: of 7000 parameters 3500 are
        // doubles, 1400 ints, and 700 each bools, texts and lists of four doubles.
        switch (i % 10)
        {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                parameter = ParameterTypes::floatType().createParameter (name);
                parameter->getValue()->setFromDouble (i * 0.001);
                break;
            case 5:
            case 6:
                parameter = ParameterTypes::intType().createParameter (name);
                parameter->getValue()->setFromInt (i);
                break;
            case 7:
                parameter = ParameterTypes::boolType().createParameter (name);
                parameter->getValue()->setFromBool (true);
                break;
            case 8:
                parameter = ParameterTypes::stringType().createParameter (name);
                parameter->getValue()->setFromString ("sample " + juce::String (i));
                break;
            default:
                parameter = ParameterTypes::floatListType().createParameter (name);
                for (int entry = 0; entry < 4; ++entry)
                    parameter->getValueList()->addDouble (entry * 0.25);
                break;
        }

        engine->addParameter (parameter.get());
    }

    return engine;
}

// The serializer type must offer addControllable, getStateText and restoreFromString; the body is
// otherwise the same for both formats.
template <typename Serializer>
void saveAndRestoreEngineState (benchmark::State& state)
{
    auto engine = makeEngineSizedControllable();
    juce::ReferenceCountedObjectPtr<Serializer> serializer (new Serializer());
    serializer->addControllable (*engine, "engine");
    // The parameter for i = 0 is a double, which the numeric change in the loop relies on. The raw
    // pointer stays valid because engine holds the parameter throughout.
    auto* changed = engine->getParameters().getFirst().get();

    for (auto _ : state)
    {
        const auto text = serializer->getStateText();
        // The text was taken before this change, so the restore has a real difference to apply. It
        // puts the old value back, from 1.0 to 0.0 in the first pass, and the next pass starts
        // from the same state.
        changed->getValue()->setFromDouble (changed->getValue()->getAsDouble() + 1.0);
        serializer->restoreFromString (text);
        benchmark::DoNotOptimize (text);
    }

    state.counters["parameters"] = engineSizedParameterCount;
}
BENCHMARK_TEMPLATE (saveAndRestoreEngineState, hrbControllableToolbox::XmlStateSerializer)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (saveAndRestoreEngineState, hrbControllableToolbox::CommandLineStateSerializer)->Unit (benchmark::kMillisecond);
} // namespace
namespace
{
// The steps of an XML save and restore apart: 0 the state text, 1 the state element, 2 parsing
// the text alone, 3 a restore from the text, 4 opening and closing the restore's postponed scope.
void xmlStateSteps (benchmark::State& state)
{
    // Indexed by the benchmark's argument, so the order must match the cases of the switch and the
    // range 0 to 4 registered below.
    static const char* const labels[] = { "getStateText", "createXml", "parse", "restoreFromString", "postponedScope" };
    auto engine = makeEngineSizedControllable();
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::XmlStateSerializer> serializer (new hrbControllableToolbox::XmlStateSerializer());
    serializer->addControllable (*engine, "engine");
    // Made once outside the timing, as input for the parse and restore steps.
    const auto text = serializer->getStateText();
    const auto step = state.range (0);
    state.SetLabel (labels[step]);

    for (auto _ : state)
    {
        switch (step)
        {
            case 0: benchmark::DoNotOptimize (serializer->getStateText()); break;
            case 1: benchmark::DoNotOptimize (serializer->createXml()); break;
            case 2: benchmark::DoNotOptimize (juce::XmlDocument::parse (text)); break;
            // Nothing changes a value between passes here, so this restore meets parameters that
            // already match the text, unlike the round trip above.
            case 3: serializer->restoreFromString (text); break;
            default:
            {
                // The inner braces end the scope's life within the iteration, so its destructor is
                // timed too.
                PostponedChangeScope scope;
                scope.addAll (*engine);
            }
            break;
        }
    }

    state.counters["bytes"] = text.length();
}
BENCHMARK (xmlStateSteps)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
} // namespace
