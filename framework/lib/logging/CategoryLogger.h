#pragma once

#include <juce_core/juce_core.h>

/** A logging front end that tags each line with a category name and a level word and writes it
    through juce::Logger. Callers test isEnabled() before building an expensive message; log()
    itself does not filter. */
class CategoryLogger
{
public:
    enum Level
    {
        trace = 1,
        debug = 2,
        info = 3,
        warn = 4,
        error = 5
    };

    explicit CategoryLogger (const juce::String& category);
    virtual ~CategoryLogger() = default;

    bool isEnabled (int level) const noexcept { return level >= threshold; }

    /** Writes category, a tab, the five-character level word, a tab and the text as one line.
        A level outside 1 to 5 contributes no word. */
    void log (int level, const juce::String& text) const;

    /** The line log() writes, without writing it. */
    juce::String formatLine (int level, const juce::String& text) const;

    const juce::String& getCategory() const noexcept { return category; }

private:
    juce::String category;
    int threshold = info;
};
