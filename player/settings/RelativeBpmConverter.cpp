/*
 * Multiplies by the output tempo to show a factor and divides by it to read one, fetching the
 * tempo on each call.
 */
#include "player/settings/RelativeBpmConverter.h"

#include "player/settings/SettingsNumberText.h"

RelativeBpmConverter::RelativeBpmConverter (hrbControllableAPI::Parameter& outputBpmParameter)
    : outputBpm (*outputBpmParameter.getValue())
{
}

int RelativeBpmConverter::convert (const double& source, juce::String& target) const
{
    target = juce::String (source * outputBpm.get(), 2);

    if (target.endsWith (".00"))
        target = target.dropLastCharacters (3);

    return 0;
}

int RelativeBpmConverter::convert (const juce::String& source, double& target) const
{
    const double tempo = SettingsNumberText::readLeadingNumber (source.replaceCharacter (',', '.'));
    // Fetched once, so that the test and the division use the same tempo: "62,5" at 125 gives 0.5.
    const double output = outputBpm.get();
    target = tempo > 0.0 && output > 0.0 ? tempo / output : 1.0;
    return 0;
}
