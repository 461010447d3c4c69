#include "player/sources/sample/SampleFileName.h"

#include "player/settings/SettingsNumberText.h"

namespace SampleFileName
{
double tempoFromFileName (const juce::String& fileName)
{
    if (fileName.isEmpty())
        return 0.0;

    const auto name = fileName.containsChar ('/') ? fileName.fromLastOccurrenceOf ("/", false, false)
                                                  : fileName.fromLastOccurrenceOf ("\\", false, false);

    // Names are "<instrument>_<tempo>_…" with a four-letter instrument, or "<letter>_" before it.
    // juce::String::substring clamps both ends, so a short name yields what it has.
    const int start = name.substring (1, 2) == "_" ? 7 : 5;
    const auto digits = name.substring (start, start + 3);
    return digits.isNotEmpty() && juce::CharacterFunctions::isDigit (digits[0]) ? SettingsNumberText::readLeadingNumber (digits) : 0.0;
}

bool isSingleShot (const juce::String& fileName)
{
    return fileName.contains ("_s_");
}
} // namespace SampleFileName
