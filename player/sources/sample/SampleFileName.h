#pragma once

#include <juce_core/juce_core.h>

/** What a sample's file name tells about it. Pure text functions; any thread. */
namespace SampleFileName
{
/** The tempo written in the name: the name part is the text after the last "/", else after the
    last backslash, else the whole text; its characters 7 to 9 when its second character is "_",
    else its characters 5 to 7 (counted from 0), read as the decimal number they start with. 0 when
    the text is empty or they start with no number; a short name reads as far as it goes. */
double tempoFromFileName (const juce::String& fileName);

/** Whether the name marks a single shot (it contains "_s_"): played once, never looped or synced. */
bool isSingleShot (const juce::String& fileName);
} // namespace SampleFileName
