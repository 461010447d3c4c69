#pragma once

#include "library/soundbank/SoundbankRowWriter.h"

#include <functional>

/** What a soundbank sample's file name says about it. */
struct SampleFileNameInfo
{
    juce::String instrumentAbbr, instrumentFamily, instrumentName;
    int bpm = 0;
    juce::String key;
    bool singleShot = false;
};

/** Finds the taxonomy's family and name of an instrument abbreviation. */
using InstrumentLookup = std::function<std::optional<SoundbankRowWriter::Instrument> (const juce::String& abbreviation)>;

/** Reads instrument abbreviation, tempo, key and single-shot flag from a file name such as
    "01Gtr095-D#_2.wav": a two-character group number, three letters of instrument, three digits of
    tempo, then the key before the part number. Short or odd names give what is there. */
SampleFileNameInfo parseSampleFileName (const juce::String& fileName, const InstrumentLookup& lookup);
