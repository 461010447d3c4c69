#pragma once

#include "player/settings/VendrilSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace vendril::test
{
/** A home folder of the test's own, set before the first VendrilSettings::getInstance, with the
    settings files below it and a reader of what they hold on disk. */
class SettingsFixture : public ::testing::Test
{
protected:
    /** The delayed save of the properties file comes three seconds after a change; this leaves
        room for a loaded machine. */
    static constexpr int saveTimeoutMilliseconds = 10000;

    using Values = std::initializer_list<std::pair<const char*, const char*>>;

    juce::File settingsFile() const { return home.getChildFile (".config/quellmark/Vendril Player.xml"); }
    juce::File olderSettingsFile() const { return home.getChildFile ("quellmark/Vendril Player.xml"); }
    juce::File documents() const { return home.getChildFile ("Documents"); }

    /** What a properties file on disk holds, read as XML without the settings' own code; empty
        when it is missing or not a properties file. Keys are case-sensitive. */
    static juce::StringPairArray storedIn (const juce::File& file)
    {
        juce::StringPairArray values (false);

        if (auto xml = juce::parseXMLIfTagMatches (file, "PROPERTIES"))
            for (auto* entry : xml->getChildWithTagNameIterator ("VALUE"))
                values.set (entry->getStringAttribute ("name"), entry->getStringAttribute ("val"));

        return values;
    }

    juce::StringPairArray stored() const { return storedIn (settingsFile()); }

    /** Pumps the message loop until the settings file on disk holds the text under the key. */
    bool waitUntilStored (const juce::String& key, const juce::String& text) const
    {
        return pumpMessagesUntil ([&] { return stored()[key] == text; }, saveTimeoutMilliseconds);
    }

    /** Writes a properties file as JUCE would. */
    static void writeProperties (const juce::File& file, Values values)
    {
        juce::XmlElement properties ("PROPERTIES");

        for (const auto& [name, value] : values)
        {
            auto* entry = properties.createNewChildElement ("VALUE");
            entry->setAttribute ("name", name);
            entry->setAttribute ("val", value);
        }

        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (properties.writeTo (file));
    }

    /** The lines the settings logged while the fixture lives. */
    juce::StringArray settingsLogLines() const
    {
        juce::StringArray lines;
        for (const auto& line : log.getLines())
            if (line.startsWith ("VendrilSettings\t"))
                lines.add (line);

        return lines;
    }

    ScopedHome home;
    LogCapture log;
};
} // namespace vendril::test
