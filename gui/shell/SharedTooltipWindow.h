#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One tooltip window for the whole process, alive while at least one editor holds a use of it.
    The first use makes it (no parent, 700 ms before a tip appears), the last one given back
    deletes it. Message thread. */
void acquireSharedTooltipWindow();
void releaseSharedTooltipWindow();

/** The shared window, null while nobody uses it. */
juce::TooltipWindow* getSharedTooltipWindow();

/** The delay the setting "tooltipDelayMs" asks for: its value, or 120000 ms (no tips in
    practice) at its maximum. */
int getTooltipDelayMs();

/** Gives the shared window the delay of the setting. */
void applyTooltipDelay();
