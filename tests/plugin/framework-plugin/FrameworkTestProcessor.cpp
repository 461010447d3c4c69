/*
 * Builds a fixed set of host parameters out of the parameter framework, for tests that load it as
 * a plug-in. The constructor adds the slots one after another and then registers their common
 * container with the state serializer. Each parameter goes two ways: into that container under its
 * path, and to the host under a title, so its state and its automation are set up separately.
 */
#include "tests/plugin/framework-plugin/FrameworkTestProcessor.h"

#include "framework/lib/automation/LogarithmicAutomationNormalizer.h"
#include "framework/lib/automation/SqrtAutomationNormalizer.h"
#include "framework/lib/parameters/ParameterTypes.h"

using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

namespace
{
// Default and current value both get the initial number, so a fresh instance starts at its
// defaults.
ParameterDefPtr makeNumber (hrbControllableLib::ParameterTypeImpl& type, const juce::String& path, double minimum, double maximum, double initial)
{
    auto parameter = type.createParameter (path);
    parameter->getMinimum()->setFromDouble (minimum);
    parameter->getMaximum()->setFromDouble (maximum);
    parameter->getDefaultValue()->setFromDouble (initial);
    parameter->getValue()->setFromDouble (initial);
    return parameter;
}
} // namespace

FrameworkTestProcessor::FrameworkTestProcessor()
    : AutomatedAudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()))
{
    // Slots are added in rising order, nine parameters each, so a parameter is number 9 * slot +
    // its place in addSlot: the cutoff of slot 1 is 9 + 7 = 16.
    for (int slot = 0; slot < numSlots; ++slot)
        addSlot (slot);

    getXmlStateSerializer().addControllable (*slots, {});
}

void FrameworkTestProcessor::addSlot (int slot)
{
    const auto prefix = "slot" + juce::String (slot) + ".";
    // Titles count from 1 but paths from 0: "slot0.gain" is shown as "Gain 1".
    const auto title = " " + juce::String (slot + 1);

    auto mode = ParameterTypes::floatType().createParameter (prefix + "mode");
    for (const double choice : { 0.0, 1.0, 2.0, 3.0 })
        mode->getChoices()->addDouble (choice);
    mode->getValue()->setFromDouble (0.0);

    auto mute = ParameterTypes::boolType().createParameter (prefix + "mute");
    auto reverse = ParameterTypes::boolType().createParameter (prefix + "reverse");
    auto gain = makeNumber (ParameterTypes::floatType(), prefix + "gain", 0.0, 2.0, 1.0);
    auto pan = makeNumber (ParameterTypes::floatType(), prefix + "pan", -1.0, 1.0, 0.0);
    auto fine = makeNumber (ParameterTypes::floatType(), prefix + "fine", 0.0, 1.0, 0.0);
    auto cutoff = makeNumber (ParameterTypes::floatType(), prefix + "cutoff", 20.0, 20000.0, 20000.0);
    auto pitch = makeNumber (ParameterTypes::intType(), prefix + "pitch", -24.0, 24.0, 0.0);
    auto output = makeNumber (ParameterTypes::intType(), prefix + "output", 0.0, 15.0, 0.0);

    for (auto* parameter : { gain.get(), pan.get(), pitch.get(), mute.get(), reverse.get(), mode.get(), fine.get(), cutoff.get(), output.get() })
        slots->addParameter (parameter);

    addAutomatedParameter (*gain, "Gain" + title);
    addAutomatedParameter (*pan, "Pan" + title);
    addAutomatedParameter (*pitch, "Pitch" + title);
    addAutomatedParameter (*mute, "Mute" + title);
    addAutomatedParameter (*reverse, "Reverse" + title);
    addAutomatedParameter (*mode, "Mode" + title);
    addAutomatedParameter (*fine, "Fine" + title, new hrbControllableLib::SqrtAutomationNormalizer());
    // This normalizer is given the parameter itself, whose range starts at 20 because a logarithm
    // has no value at 0.
    addAutomatedParameter (*cutoff, "Cutoff" + title, new hrbControllableLib::LogarithmicAutomationNormalizer (*cutoff));
    addAutomatedParameter (*output, "Output" + title);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FrameworkTestProcessor();
}
