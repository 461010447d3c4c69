/*
 * Covers the processor that publishes parameters to a plug-in host: indices, names and ids, values
 * on the host's scale from 0 to 1, texts, saved state, programs and clean-up. The fixture builds
 * the parameters and their controllable, while each test that needs a processor makes its own.
 * Publishing gives a parameter an automation handle and the processor a JUCE parameter that leads
 * to the same handle. State and programs go through serializers, which act on the controllables
 * registered with them and not on what has been published.
 */
#include "framework/lib/converters/DefaultValueConverter.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "framework/toolbox/processor/AutomationHandleParameter.h"
#include "framework/toolbox/processor/HostParameterText.h"
#include "tests/framework/support/TestAutomatedProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::ParameterTypes;
using hrbControllableToolbox::AutomationHandleParameter;
using vendril::test::TestAutomatedProcessor;

/** A controllable "engine" with a double "gain" from 0 to 100, an int "steps" from 0 to 10, a bool
    "mute" and a text "label", and a processor to publish them. */
class AutomatedProcessorFixture : public ::testing::Test
{
protected:
    AutomatedProcessorFixture()
    {
        // These limits set the host's scale: a gain of 25 is 0.25 to the host, and 7 steps are
        // 0.7.
        gain->getMinimum()->setFromDouble (0.0);
        gain->getMaximum()->setFromDouble (100.0);
        steps->getMinimum()->setFromInt (0);
        steps->getMaximum()->setFromInt (10);

        for (auto* parameter : { gain.get(), steps.get(), mute.get(), label.get() })
            engine->addParameter (parameter);
    }

    // The order fixes the host indices the tests use: gain 0, steps 1, mute 2, label 3.
    void publishAll (TestAutomatedProcessor& target)
    {
        for (auto* parameter : { gain.get(), steps.get(), mute.get(), label.get() })
            target.addAutomatedParameter (*parameter);
    }

    // The index must be that of a parameter added with addAutomatedParameter(), as the result of
    // the cast is dereferenced without a check.
    static AutomationHandleParameter& hostParameter (juce::AudioProcessor& processor, int index)
    {
        return *dynamic_cast<AutomationHandleParameter*> (processor.getParameters()[index]);
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> engine { new BasicControllable() };
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("engine.gain");
    ParameterDefPtr steps = ParameterTypes::intType().createParameter ("engine.steps");
    ParameterDefPtr mute = ParameterTypes::boolType().createParameter ("engine.mute");
    ParameterDefPtr label = ParameterTypes::stringType().createParameter ("engine.label");
};

using AutomatedProcessor = AutomatedProcessorFixture;

TEST_F (AutomatedProcessor, PublishesParametersAtHostIndicesInCallOrder)
{
    TestAutomatedProcessor processor;
    processor.addAutomatedParameter (*gain, "Gain");
    processor.addAutomatedParameter (*steps);
    processor.addAutomatedParameter (*mute);

    ASSERT_EQ (processor.getParameters().size(), 3);
    ASSERT_EQ (processor.getNumAutomationHandles(), 3);

    for (int index = 0; index < 3; ++index)
    {
        EXPECT_EQ (processor.getAutomationHandle (index)->getHostIndex(), index);
        EXPECT_EQ (processor.getParameters()[index]->getParameterIndex(), index);
        // Both lists have to lead to the same handle object, not to equal copies, or host and
        // widgets would talk to different ones.
        EXPECT_EQ (&hostParameter (processor, index).getHandle(), processor.getAutomationHandle (index));
    }

    EXPECT_EQ (processor.getParameters()[0]->getName (100), "Gain");
    // Published without a name of its own, so the host sees the parameter's path.
    EXPECT_EQ (processor.getParameters()[1]->getName (100), "engine.steps");
    // The host's length limit cuts the name to three characters.
    EXPECT_EQ (processor.getParameters()[0]->getName (3), "Gai");
    // The id comes from the path "engine.gain", not from the shown name "Gain", so renaming for
    // display does not change it.
    EXPECT_EQ (hostParameter (processor, 0).paramID, "engine-gain");
    EXPECT_EQ (processor.getParameters()[0]->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
}

TEST_F (AutomatedProcessor, HostWriteStoresTheValueAndReadsBack)
{
    TestAutomatedProcessor processor;
    publishAll (processor);
    auto* published = processor.getParameters()[0];

    // A host writes this way: 0.25 of the range from 0 to 100 is 25.
    published->setValue (0.25f);

    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 25.0);
    EXPECT_FLOAT_EQ (published->getValue(), 0.25f);

    // Changed after publishing, so the default is read when the host asks and not kept from
    // before: 40 of 100 is 0.4.
    gain->getDefaultValue()->setFromDouble (40.0);
    EXPECT_FLOAT_EQ (published->getDefaultValue(), 0.4f);
}

TEST_F (AutomatedProcessor, AnswersTextsOfValuesAndValuesOfTexts)
{
    TestAutomatedProcessor processor;
    publishAll (processor);
    auto* published = processor.getParameters()[0];

    EXPECT_EQ (published->getText (0.5f, 100), "50");
    // 0.125 stands for 12.5, and the limit of three characters cuts that to "12." without
    // rounding.
    EXPECT_EQ (published->getText (0.125f, 3), "12.");
    EXPECT_FLOAT_EQ (published->getValueForText ("75"), 0.75f);
    EXPECT_EQ (processor.getParameters()[2]->getText (1.0f, 100), "true");
}

/** Writes doubles with six decimal places, so that texts run longer than the host shows. */
class SixDecimalsConverter final : public hrbControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;

    // The using-declaration above keeps the other overloads visible; this override alone would
    // hide them.
    int convert (const double& source, juce::String& target) const override
    {
        target = juce::String (source, 6);
        return 0;
    }
};

// `stored` is written to the parameter as text and `shown` is what the host must get.
// `sixDecimals` has a default, so rows that do not need the converter leave it out.
struct CurrentTextCase
{
    const char* name;
    const char* parameterName;
    const char* stored;
    const char* shown;
    bool sixDecimals = false;
};

void PrintTo (const CurrentTextCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class CurrentValueTexts : public AutomatedProcessorFixture, public ::testing::WithParamInterface<CurrentTextCase>
{
};

TEST_P (CurrentValueTexts, AreShortenedOnlyForFloats)
{
    const auto& c = GetParam();
    auto* parameter = engine->getParameter (c.parameterName);
    // A stored value such as 123.456789 would lie outside the fixture's limit of 100.
    parameter->getMinimum()->setUndefined();
    parameter->getMaximum()->setUndefined();
    // The usual conversion writes about six digits, as 1.23457e+12 for 1234567890123 shows, which
    // is too short to be cut at seven. The converter makes the text long enough.
    if (c.sixDecimals)
        dynamic_cast<ParameterDef*> (parameter)->setValueConverter (new SixDecimalsConverter());

    parameter->getValue()->setFromString (c.stored);

    // Something else is published first, so that the parameter is the second one whichever it is.
    auto first = ParameterTypes::boolType().createParameter ("first");
    TestAutomatedProcessor processor;
    processor.addAutomatedParameter (*first);
    processor.addAutomatedParameter (*parameter);

    EXPECT_EQ (processor.getParameters()[1]->getCurrentValueAsText(), c.shown);
}

// The cut does not round: 123.456789 becomes 123.4567, not 123.4568, and a minus sign takes no
// digit away. The nine digits of the int and of the text stay, since their types are not floats.
const CurrentTextCase currentTextCases[] = {
    { "FloatCutToItsPrecision", "engine.gain", "123.456789", "123.4567", true },
    { "NegativeFloatKeepsItsPrecision", "engine.gain", "-123.456789", "-123.4567", true },
    { "ShortFloatUnchanged", "engine.gain", "12.5", "12.5" },
    { "FloatExponentIntact", "engine.gain", "1234567890123", "1.23457e+12" },
    { "IntNeverCut", "engine.steps", "123456789", "123456789" },
    { "TextNeverCut", "engine.label", "1.23456789", "1.23456789" },
};

INSTANTIATE_TEST_SUITE_P (AutomatedProcessor, CurrentValueTexts, ::testing::ValuesIn (currentTextCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// `name` is both the input and what PrintTo() shows in a failure.
struct ShortenedCase
{
    const char* name;
    const char* shown;
};

void PrintTo (const ShortenedCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ShortenedNumberTexts : public ::testing::TestWithParam<ShortenedCase>
{
};

TEST_P (ShortenedNumberTexts, KeepSevenSignificantDigitsAndWhatFollows)
{
    EXPECT_EQ (hrbControllableToolbox::shortenNumberText (GetParam().name, 7), GetParam().shown);
}

// Digits before and after the point count together, zeros in front do not: 0.000123456789 keeps
// the seven digits from the 1 on. An exponent or a unit behind the number is carried over. The
// whole part is not cut, so 12345678.9 keeps eight digits, and a point with nothing left behind it
// goes as well.
const ShortenedCase shortenedCases[] = {
    { "123.456789", "123.4567" },
    { "-123.456789", "-123.4567" },
    { "123.4567", "123.4567" },
    { "1.23457e+06", "1.23457e+06" },
    { "1.23456e-05", "1.23456e-05" },
    { "1.2345678901e+06", "1.234567e+06" },
    { "0.000123456789", "0.0001234567" },
    { "12345678.9", "12345678" },
    { "1234567.8", "1234567" },
    { "3.14159265 dB", "3.141592 dB" },
    { "120.5 bpm", "120.5 bpm" },
    { "42", "42" },
    { "inf", "inf" },
    { "", "" },
};

// Has no name generator: inputs such as "120.5 bpm" are not valid test names, so GoogleTest
// numbers the cases.
INSTANTIATE_TEST_SUITE_P (HostText, ShortenedNumberTexts, ::testing::ValuesIn (shortenedCases));

TEST (HostParameterIds, AreValidManifestNamesDerivedFromThePathAlone)
{
    // A dot becomes a dash, so a real dash has to be written differently: as an underscore and the
    // two hex digits of its character code, "_2D". The underscore starts such a code and is
    // therefore coded itself, as "_5F". At the start of a path a digit or a dot is coded too, so
    // "0dB" gives "_30dB".
    const std::pair<const char*, const char*> cases[] = {
        { "master.outputBpm", "master-outputBpm" },
        { "loop71.gain.fine", "loop71-gain-fine" },
        { "a_b", "a_5Fb" },
        { "a-b", "a_2Db" },
        { "0dB", "_30dB" },
        { ".x", "_2Ex" },
        { "gain C#1", "gain_20C_231" },
    };

    for (const auto& [path, id] : cases)
        EXPECT_EQ (hrbControllableToolbox::makeHostParameterId (path), id) << path;

    // Collects ids of paths that simpler rules would mix up. "a-b" becomes "a_2Db", which is also
    // a path in this list; that one has its own underscore coded and becomes "a_5F2Db".
    std::set<juce::String> ids;

    for (const char* path : { "a.b", "a-b", "a_b", "a_2Db", "a b", "ab" })
    {
        const auto id = hrbControllableToolbox::makeHostParameterId (path);
        // insert() reports false if the id is already there, which would mean that two paths share
        // one host parameter.
        EXPECT_TRUE (ids.insert (id).second) << path << " gives " << id;
        EXPECT_TRUE (id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-")) << id;
    }
}

TEST_F (AutomatedProcessor, WithoutRegistrationsStateCallsDoNothing)
{
    TestAutomatedProcessor processor;
    publishAll (processor);
    gain->getValue()->setFromDouble (10.0);

    // Filled beforehand, so that clearing or overwriting the block would show.
    juce::MemoryBlock state ("prefilled", 9);
    processor.getStateInformation (state);
    EXPECT_EQ (state, juce::MemoryBlock ("prefilled", 9));

    // A second processor with the engine registered makes a valid blob, so bad data cannot be the
    // reason why the first one restores nothing.
    TestAutomatedProcessor other;
    other.getXmlStateSerializer().addControllable (*engine, "");
    gain->getValue()->setFromDouble (20.0);
    juce::MemoryBlock blob;
    other.getStateInformation (blob);
    // Moves away from the stored 20, so that a restore would be seen.
    gain->getValue()->setFromDouble (10.0);

    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 10.0);
}

TEST_F (AutomatedProcessor, StateBlobRoundTrips)
{
    TestAutomatedProcessor processor;
    processor.getXmlStateSerializer().addControllable (*engine, "");
    gain->getValue()->setFromDouble (33.0);
    steps->getValue()->setFromInt (7);

    // Holds 21 old bytes, which the call has to replace and not append to.
    juce::MemoryBlock blob ("left over from before", 21);
    processor.getStateInformation (blob);
    juce::MemoryBlock juceBlob;
    juce::AudioProcessor::copyXmlToBinary (*processor.getXmlStateSerializer().createXml(), juceBlob);
    EXPECT_EQ (blob, juceBlob) << "the blob is the one JUCE writes of the state's document";

    // Both values leave the saved state, and publishing and the recorder follow afterwards, so the
    // recorder hears just the restore.
    gain->getValue()->setFromDouble (1.0);
    steps->getValue()->setFromInt (1);
    publishAll (processor);
    vendril::test::HostRecorder host (processor);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 33.0);
    EXPECT_EQ (steps->getValue()->getAsInt(), 7);
    // 33 of 100 is 0.33 and 7 of 10 is 0.7. Mute and label are reported although they did not
    // change, and there is no begin or end, since a restore is not a gesture of the user.
    EXPECT_EQ (host.events, (std::vector<std::string> { "value 0 0.33", "value 1 0.7", "value 2 0", "value 3 0" }))
        << "the host hears every restored value";

    const char garbage[] = "not a state blob";
    // Bytes that hold no state must leave the values as they are.
    processor.setStateInformation (garbage, sizeof (garbage));
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 33.0);
}

TEST_F (AutomatedProcessor, ProgramsRestoreTheirCommandLineState)
{
    TestAutomatedProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_EQ (processor.getNumPrograms(), 0);

    // The index is kept although the list of programs is empty; its name is then an empty text.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (processor.getProgramName (5), "");

    // A program is a name with a command line, and its place in the list is its index: Loud is 0,
    // Quiet is 1.
    processor.getPrograms().set ("Loud", "--engine.gain=90 ");
    processor.getPrograms().set ("Quiet", "--engine.gain=5 ");
    processor.setCurrentProgram (1);
    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 0.0) << "nothing registered, nothing restored";

    processor.getCommandLineStateSerializer().addControllable (*engine, "");
    // Selects the program that is already current. The call must restore it again and not return
    // early because the index is the same.
    processor.setCurrentProgram (1);

    EXPECT_DOUBLE_EQ (gain->getValue()->getAsDouble(), 5.0);
    EXPECT_EQ (processor.getProgramName (0), "Loud");
    EXPECT_EQ (processor.getPrograms()["quiet"], "--engine.gain=5 ") << "names compare without case";
    // Switching programs must not leave the audio processing suspended.
    EXPECT_FALSE (processor.isSuspended());
}

TEST_F (AutomatedProcessor, DestructionTakesEveryHandleAway)
{
    {
        TestAutomatedProcessor processor;
        publishAll (processor);
        // Makes sure there were handles before the processor goes at the end of this block.
        ASSERT_NE (gain->getAutomationHandle(), nullptr);
    }

    for (auto* parameter : { gain.get(), steps.get(), mute.get(), label.get() })
    {
        EXPECT_EQ (parameter->getAutomationHandle(), nullptr) << parameter->getName();
        // The fixture's pointer and the engine hold one reference each. A count of 3 would mean
        // that the processor or a handle still holds one.
        EXPECT_EQ (parameter->getReferenceCount(), 2) << "held by the test and the controllable only";
    }
}

TEST_F (AutomatedProcessor, InstancesShareTheUpdateTimers)
{
    auto& type = ParameterTypes::floatType();
    // The type object is shared, so this also fails if a processor from elsewhere is still alive
    // in the test process.
    ASSERT_FALSE (type.isAsyncUpdateRunning());

    auto first = std::make_unique<TestAutomatedProcessor>();
    auto second = std::make_unique<TestAutomatedProcessor>();
    // Constructing a processor is enough to start the updates; nothing has been published here.
    EXPECT_TRUE (type.isAsyncUpdateRunning());

    first.reset();
    EXPECT_TRUE (type.isAsyncUpdateRunning()) << "the second instance still uses them";

    // The updates stop with the last instance, not with the one that started them.
    second.reset();
    EXPECT_FALSE (type.isAsyncUpdateRunning());
}

TEST_F (AutomatedProcessor, UnmappableLimitsGiveTheHostAConstant)
{
#if JUCE_DEBUG
    GTEST_SKIP() << "publishing limits the normalizer cannot map is a caller error that Debug builds assert";
#endif
    // Gets no minimum or maximum, so there is no range from which to work out a position between 0
    // and 1.
    auto open = ParameterTypes::floatType().createParameter ("open");
    open->getValue()->setFromDouble (3.0);

    TestAutomatedProcessor processor;
    auto* handle = processor.addAutomatedParameter (*open);
    ASSERT_NE (handle, nullptr);

    // The parameter holds 3.0, yet the host is given 0 as a stand-still value.
    EXPECT_EQ (handle->getNormalizedValue(), 0.0f);
    EXPECT_EQ (handle->getNormalizedDefault(), 0.0f);

    handle->setFromHost (0.7f);
    // A calculation with missing limits could give infinity or NaN, and neither may reach the
    // parameter.
    EXPECT_TRUE (std::isfinite (open->getValue()->getAsDouble()));
    EXPECT_EQ (handle->getNormalizedValue(), 0.0f);
}
} // namespace
