/*
 * Checks from the host's side that the framework's test plug-in keeps its parameters' identifiers,
 * values and saved state. Each test runs once per plug-in format and makes its instances through
 * the fixture, which prepares them to play. Parameters are looked up by name, since their order
 * depends on the format. Where a value is set or a state restored, a block is processed before the
 * result is read.
 */
#include "tests/plugin/support/HostedPlugin.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using vendril::test::HostedFormat;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// 72 slots * 9 parameters.
constexpr int numPublished = 648;

const HostedFormat frameworkFormats[] = {
    { "VST3", VENDRIL_TEST_FRAMEWORK_VST3_BUNDLE, "" },
    { "LV2", VENDRIL_TEST_FRAMEWORK_LV2_URI, VENDRIL_TEST_FRAMEWORK_LV2_FOLDER },
};

/** The framework's test plug-in (72 slots of nine parameters published by the processor base)
    loaded by a JUCE-based host. */
class FrameworkPlugin : public vendril::test::HostedPluginTest
{
protected:
    /** A new instance, prepared to play. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        auto instance = HostedPluginTest::createInstance (sampleRate, blockSize);

        // A failed load is passed on as null for the test's own assertion to report.
        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);

        return instance;
    }

    /** Formats may list parameters in an order of their own (LV2 sorts them); names are kept. */
    static juce::AudioProcessorParameter* named (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        // A missing name fails the test here and returns null, so the log tells which parameter
        // was not found.
        for (auto* parameter : published (instance))
            if (parameter->getName (100) == name)
                return parameter;

        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    static juce::StringArray idsOf (juce::AudioPluginInstance& instance)
    {
        juce::StringArray ids;

        // A parameter without a hosted identifier is skipped, which leaves the list shorter than
        // expected and fails the comparison.
        for (auto* parameter : published (instance))
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                ids.add (hosted->getParameterID());

        return ids;
    }
};

/** The identifier a host of the format stores automation under, for the parameter at a path:
    the processor publishes "slot0-gain" for "slot0.gain"; LV2 hosts see it inside the plug-in's
    URI, VST3 hosts as its hash with the top bit cleared. Nothing in it depends on the build. */
juce::String expectedHostId (const juce::String& formatName, int slot, const char* name)
{
    const auto published = "slot" + juce::String (slot) + "-" + name;

    if (formatName == "LV2")
        return juce::String ("des:") + VENDRIL_TEST_FRAMEWORK_LV2_URI + ":" + published;

    // The cast comes first so that a negative hash is printed as an unsigned number: a hash of -1
    // becomes 0xffffffff and, masked, 2147483647.
    return juce::String (static_cast<juce::uint32> (published.hashCode()) & 0x7fffffffu);
}

TEST_P (FrameworkPlugin, SeesEveryPublishedParameterUnderAnIdOfItsPath)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (published (*instance).size(), numPublished);

    juce::StringArray expected;

    for (int slot = 0; slot < 72; ++slot)
        for (const char* name : { "gain", "pan", "pitch", "mute", "reverse", "mode", "fine", "cutoff", "output" })
            expected.add (expectedHostId (GetParam().formatName, slot, name));

    auto ids = idsOf (*instance);
    const std::set<juce::String> unique (ids.begin(), ids.end());
    EXPECT_EQ (unique.size(), static_cast<size_t> (numPublished)) << "ids are unique";
    // Compared before the sort below, so both instances must also list the ids in the same order.
    EXPECT_EQ (idsOf (*createInstance()), ids) << "a second instance sees the same ids";

    // From here on only the set of ids counts, as the expected ones were made in slot order and
    // the format may use another.
    ids.sort (false);
    expected.sort (false);
    EXPECT_EQ (ids, expected);

    if (juce::String (GetParam().formatName) == "VST3")
    {
        // The list is read again because ids is sorted by now. The literal pins the id itself: the
        // expected ids above are computed with the same hash function and would follow a change in
        // it, while automation stored by hosts would not.
        EXPECT_EQ (idsOf (*instance)[0], "560266874") << "the id of \"slot0.gain\", as every build gives it";
    }
}

TEST_P (FrameworkPlugin, AValueSetByTheHostReadsBackAndHasAText)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto* gain = named (*instance, "Gain 1");
    ASSERT_NE (gain, nullptr);

    gain->setValueNotifyingHost (0.25f);
    // The hosted instance may hand a parameter change to the plug-in only with the next block, so
    // one runs before the value is read.
    processOneBlock (*instance, blockSize);

    EXPECT_FLOAT_EQ (gain->getValue(), 0.25f);
    EXPECT_TRUE (gain->getText (0.25f, 100).isNotEmpty());
    EXPECT_TRUE (named (*instance, "Mode 3")->getText (1.0f, 100).isNotEmpty());
}

TEST_P (FrameworkPlugin, StateRoundTripsIntoASecondInstance)
{
    const auto original = createInstance();
    const auto restored = createInstance();
    ASSERT_NE (original, nullptr);
    ASSERT_NE (restored, nullptr);

    const char* changed[] = { "Gain 1", "Pitch 1", "Mute 1", "Mode 1", "Cutoff 72" };
    // Normalized values, from 0 to 1. Stepped parameters need values that fall on a step, or
    // rounding would break the comparison below: on an even scale, 0.75 of the 48 steps of Pitch
    // is step 36, and 1.0 is the last choice of Mode.
    const float values[] = { 0.25f, 0.75f, 1.0f, 1.0f, 0.5f };

    for (int i = 0; i < 5; ++i)
        named (*original, changed[i])->setValueNotifyingHost (values[i]);

    // Brings the changes into the plug-in before its state is taken.
    processOneBlock (*original, blockSize);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    processOneBlock (*restored, blockSize);

    // Compares with the values written above, not with what the original reads back, so a value
    // lost before saving fails too.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (named (*restored, changed[i])->getValue(), values[i], 1e-6) << changed[i];
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, FrameworkPlugin, ::testing::ValuesIn (frameworkFormats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
