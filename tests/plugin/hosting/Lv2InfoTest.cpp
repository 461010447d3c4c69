/*
 * Runs the lv2info command line tool on the built LV2 plug-in and checks the description it
 * prints. SetUp captures that text afresh for each test, and its fatal assertions keep the test
 * body from running on a failed capture. Single properties are looked up line by line, while ports
 * are cut out of the whole text because one port's description spans several lines.
 */
#include "tests/plugin/support/BuiltPlugin.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
/** What lilv's lv2info prints about the built plug-in, with the bundle and the LV2 specifications
    (which make an instrument with an audio input an "Instrument Plugin") on its path. */
class Lv2InfoOfBuiltPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // LV2_PATH replaces lilv's default search path, so the specifications' folder must be
        // listed beside the plug-in's own.
        const auto path = juce::String (vendril::test::built::lv2Folder) + ":/usr/lib/lv2";
        juce::ChildProcess lv2info;
        ASSERT_TRUE (lv2info.start (juce::StringArray { "env", "LV2_PATH=" + path, "lv2info", vendril::test::built::lv2Uri }));
        // Reading to the end drains the pipe, so a long description cannot block lv2info, and
        // gives the exit code check its failure text.
        output = lv2info.readAllProcessOutput();
        ASSERT_EQ (lv2info.getExitCode(), 0u) << output;
        lines = juce::StringArray::fromLines (output);
    }

    /** The value of a "Key: value" line of the plug-in's description. */
    juce::String field (const juce::String& key) const
    {
        // The first match wins. The colon keeps "Author" from matching "Author Email:", and
        // cutting at the first colon leaves a value such as "mailto:..." whole. An absent key
        // gives an empty string.
        for (const auto& line : lines)
            if (line.trim().startsWith (key + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return {};
    }

    /** The text lv2info prints for each port, in port order. */
    juce::StringArray portDescriptions() const
    {
        juce::StringArray ports;
        for (int index = 0;; ++index)
        {
            // The colon after the number keeps port 1 from matching "Port 10:".
            const auto start = output.indexOf ("\tPort " + juce::String (index) + ":");
            if (start < 0)
                return ports;

            // The last port has no successor, so the search gives -1 and its text runs to the end
            // of the output.
            const auto end = output.indexOf (start, "\tPort " + juce::String (index + 1) + ":");
            ports.add (end < 0 ? output.substring (start) : output.substring (start, end));
        }
    }

    int countPorts (const char* portType, const char* direction) const
    {
        int count = 0;
        for (const auto& port : portDescriptions())
            count += port.contains (portType) && port.contains (direction) ? 1 : 0;
        return count;
    }

    juce::String output;
    juce::StringArray lines;
};

TEST_F (Lv2InfoOfBuiltPlugin, ListsAnInstrumentWithItsIdentity)
{
    EXPECT_TRUE (output.startsWith (vendril::test::built::lv2Uri)) << output;
    EXPECT_TRUE (juce::String (vendril::test::built::lv2Uri).startsWith ("http://"));
    EXPECT_EQ (field ("Name"), vendril::test::built::productName);
    EXPECT_EQ (field ("Class"), "Instrument Plugin");
    EXPECT_EQ (field ("Author"), vendril::test::built::vendorName);
    EXPECT_EQ (field ("Author Email"), "mailto:support@quellmark.example.com");
    EXPECT_TRUE (field ("Author Homepage").startsWith ("http://"));
}

TEST_F (Lv2InfoOfBuiltPlugin, HasAStereoInputThirtyTwoOutputsAndAnEventInput)
{
    constexpr auto audioPort = "lv2core#AudioPort";
    constexpr auto atomPort = "atom#AtomPort";
    constexpr auto inputPort = "lv2core#InputPort";
    constexpr auto outputPort = "lv2core#OutputPort";

    // LV2 audio ports carry one channel each, so stereo counts as two.
    EXPECT_EQ (countPorts (audioPort, inputPort), 2);
    EXPECT_EQ (countPorts (audioPort, outputPort), 32);
    EXPECT_EQ (countPorts (atomPort, inputPort), 1);
}
} // namespace
