/*
 * Splits one literal into the shared key list on the first call only.
 */
#include "library/soundbank/KeyNames.h"

const juce::StringArray& getKeyNames()
{
    static const juce::StringArray names = juce::StringArray::fromTokens (
        "C,C#,D,D#,E,F,F#,G,G#,A,A#,B,c,c#,d,d#,e,f,f#,g,g#,a,a#,b,(N/A)", ",", {});
    return names;
}
