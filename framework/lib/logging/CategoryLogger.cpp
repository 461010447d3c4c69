/*
 * Formats a category, level and text into one tab-separated line for the juce::Logger.
 */
#include "framework/lib/logging/CategoryLogger.h"

namespace
{
const char* levelWord (int level) noexcept
{
    // Shorter words are padded to five characters so that the text column lines up: category
    // "Midi", level 4 and text "lost" give "Midi", tab, "WARN ", tab, "lost".
    switch (level)
    {
        case CategoryLogger::trace: return "TRACE";
        case CategoryLogger::debug: return "DEBUG";
        case CategoryLogger::info: return "INFO ";
        case CategoryLogger::warn: return "WARN ";
        case CategoryLogger::error: return "ERROR";
        default: return "";
    }
}
} // namespace

CategoryLogger::CategoryLogger (const juce::String& categoryName)
    : category (categoryName)
{
}

juce::String CategoryLogger::formatLine (int level, const juce::String& text) const
{
    return category + "\t" + levelWord (level) + "\t" + text;
}

void CategoryLogger::log (int level, const juce::String& text) const
{
    juce::Logger::writeToLog (formatLine (level, text));
}
