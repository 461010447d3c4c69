/*
 * Cuts a file name from left to right: each step reads a field and drops it, so the order of steps
 * matters. The instrument's family and name come from the caller's lookup, and the key is sought
 * last, in what follows the tempo.
 */
#include "library/soundbank/SampleFileName.h"

#include "library/soundbank/KeyNames.h"

namespace
{
/** The character at the index, or 0 past the end (juce::String must not be indexed there). */
juce::juce_wchar charAt (const juce::String& text, int index)
{
    return index < text.length() ? text[index] : 0;
}

int leadingDigitsValue (const juce::String& text)
{
    int value = 0;
    for (auto c : text)
    {
        if (! juce::CharacterFunctions::isDigit (c))
            break;

        value = value * 10 + (int) (c - '0');
    }

    return value;
}

// Takes one letter, with its "#", that stands before the part number and after "_", "-" or a digit
// from 1 to 9. "-D#_2.wav" is cut to "-D#", e steps back to the "D", and the result is "D#".
juce::String keyFromTail (juce::String n)
{
    n = n.substring (0, n.lastIndexOfIgnoreCase (".wav") >= 0 ? n.lastIndexOfIgnoreCase (".wav") : n.length());

    // A missing part number is supplied, so that the cut at the last "_" spares the key: "_C"
    // becomes "_C_1", then "_C".
    if (! (n.endsWith ("_1") || n.endsWith ("_2") || n.endsWith ("_3") || n.endsWith ("_4")))
        n << "_1";

    juce::String key;
    const auto t = n.upToLastOccurrenceOf ("_", false, false);
    if (t.isNotEmpty())
    {
        auto e = t.length() - 1;
        if (t.getLastCharacter() == '#')
            --e;

        if (e > 0)
        {
            const auto before = charAt (t, e - 1);
            if (before == '_' || before == '-' || (before >= '1' && before <= '9'))
                key = t.substring (e);
        }
    }

    // A key at the very start has no character before it and is found here: "C.wav" gives "C".
    if (! getKeyNames().contains (key))
        key = n.fromLastOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("_1", false, false);

    return key;
}
} // namespace

SampleFileNameInfo parseSampleFileName (const juce::String& fileName, const InstrumentLookup& lookup)
{
    SampleFileNameInfo info;
    auto n = fileName;

    const auto group = charAt (n, 1) == '_' ? n.substring (2, 4) : n.substring (0, 2);
    n = n.fromFirstOccurrenceOf (group, false, false);

    info.instrumentAbbr = n.substring (0, 3);
    n = n.substring (3);

    if (const auto instrument = lookup (info.instrumentAbbr))
    {
        info.instrumentFamily = instrument->family;
        info.instrumentName = instrument->name;
    }
    else
    {
        info.instrumentFamily = "OTHER";
        info.instrumentName = info.instrumentAbbr;
    }

    info.bpm = leadingDigitsValue (n.substring (0, 3));
    n = n.substring (3);

    if (charAt (n, 0) == '_' && charAt (n, 2) == '-' && charAt (n, 4) == '_')
        n = n.substring (5);

    info.singleShot = n.contains ("_s_") || n.endsWith ("_s.wav");
    if (info.singleShot)
    {
        info.bpm = 0;
        info.key = noKeyName;
        return info;
    }

    info.key = keyFromTail (n);

    const auto keyless = info.instrumentFamily.equalsIgnoreCase ("Drums") || info.instrumentFamily.equalsIgnoreCase ("Percussion");
    // The match heeds letter case, because "C" and "c" are different keys.
    if (! getKeyNames().contains (info.key) || keyless)
        info.key = noKeyName;

    return info;
}
