#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"
#include "framework/lib/values/GenericShortcutValue.h"

/** Shows a loop's relative tempo factor ("relativeBpm") as the absolute tempo it gives at the
    output tempo, and reads a typed tempo back into a factor. The other conversions are the default
    ones. The output tempo is read through a lock-free view bound at construction (message thread);
    converting is safe on any thread. */
class RelativeBpmConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    /** outputBpm: the master chain's "outputBpm"; the converter keeps a view of its value. */
    explicit RelativeBpmConverter (hrbControllableAPI::Parameter& outputBpm);

    using DefaultValueConverter::convert;

    /** factor × output tempo with two decimals, a trailing ".00" left out: 0.5 at 125 shows
        "62.50", 1 at 120 shows "120". Always 0. */
    int convert (const double& source, juce::String& target) const override;

    /** A tempo t typed with "." or "," as the decimal mark gives t / output tempo; text that does
        not start with a positive number, or an output tempo of 0, gives 1. Always 0. */
    int convert (const juce::String& source, double& target) const override;

private:
    hrbControllableLib::FloatShortcutValue outputBpm;
};
