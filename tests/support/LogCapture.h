#pragma once

#include <juce_core/juce_core.h>

namespace vendril::test
{
/** Collects every line written through juce::Logger while it lives. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock hold (lock);
        lines.add (message);
    }

    juce::StringArray getLines() const
    {
        const juce::ScopedLock hold (lock);
        return lines;
    }

    /** The lines that start with the category and a tab and carry the level word. */
    juce::StringArray linesOf (const juce::String& category, const juce::String& levelWord) const
    {
        juce::StringArray matching;
        for (const auto& line : getLines())
            if (line.startsWith (category + "\t" + levelWord + "\t"))
                matching.add (line.fromFirstOccurrenceOf (levelWord + "\t", false, false));

        return matching;
    }

private:
    juce::CriticalSection lock;
    juce::StringArray lines;
};
} // namespace vendril::test
