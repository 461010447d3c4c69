#pragma once

#include <juce_core/juce_core.h>

/** Where the userbank actions report a failure to the user. The default shows JUCE's
    asynchronous warning box, which never runs a modal loop; tests record the texts instead.
    Message thread. */
class UserbankWarnings
{
public:
    virtual ~UserbankWarnings() = default;

    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    /** The asynchronous warning box with its default OK button; lives for the whole process. */
    static UserbankWarnings& alertBoxes();
};
