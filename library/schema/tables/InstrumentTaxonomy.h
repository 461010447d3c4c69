#pragma once

#include <juce_core/juce_core.h>

/** The built-in instrument taxonomy as text lines, each: family, tab, name, tab, abbreviations,
    every field in double quotes and the abbreviations separated by ", ". Built once. */
const juce::StringArray& buildInstrumentTaxonomy();
