/*
 * Checks what parseSampleFileName reads from a sample's file name: instrument, tempo, key and
 * whether it is a single shot. The parser gets its instrument lookup as a function, so a small
 * fixed taxonomy stands in for the real one and the expected values depend on nothing else. A
 * table covers regular and misleading names, a second test feeds very short and broken ones, and
 * the last pins the order of the key list that parsed keys must come from.
 */
#include "library/soundbank/SampleFileName.h"
#include "library/soundbank/KeyNames.h"

#include <gtest/gtest.h>

namespace
{
// The comparison is case-sensitive and knows four abbreviations. For any other, such as "Bas", the
// empty result makes the parser report the family "OTHER" and use the abbreviation itself as the
// instrument's name.
std::optional<SoundbankRowWriter::Instrument> fakeTaxonomy (const juce::String& abbreviation)
{
    if (abbreviation == "drm")
        return SoundbankRowWriter::Instrument { "Drums", "Drumloop" };
    if (abbreviation == "prc")
        return SoundbankRowWriter::Instrument { "PERCUSSION", "Percussion" };
    if (abbreviation == "syn")
        return SoundbankRowWriter::Instrument { "Keys", "Synthesizer" };
    if (abbreviation == "mix")
        return SoundbankRowWriter::Instrument { "Basics", "Mixes" };
    return std::nullopt;
}

struct NameCase
{
    const char* fileName;
    const char* abbr;
    const char* family;
    const char* instrument;
    int bpm;
    // "(N/A)" stands for no key. An upper-case letter is a major key and a lower-case one a minor
    // key, so "C" and "c" differ.
    const char* key;
    bool singleShot;
};

class SampleFileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (SampleFileNames, GiveInstrumentTempoKeyAndType)
{
    const auto& expected = GetParam();
    const auto parsed = parseSampleFileName (expected.fileName, fakeTaxonomy);

    EXPECT_EQ (parsed.instrumentAbbr, juce::String (expected.abbr));
    EXPECT_EQ (parsed.instrumentFamily, juce::String (expected.family));
    EXPECT_EQ (parsed.instrumentName, juce::String (expected.instrument));
    EXPECT_EQ (parsed.bpm, expected.bpm);
    EXPECT_EQ (parsed.key, juce::String (expected.key));
    EXPECT_EQ (parsed.singleShot, expected.singleShot);
}

// A single shot loses tempo and key even if its name has both: "01syn120_a_s.wav" gives 0 and
// "(N/A)". The drm and prc cases keep their tempo but drop the key. The tempo is at most three
// digits and stops at the first other character, so "1203a" gives 120 and "1x0" gives 1.
INSTANTIATE_TEST_SUITE_P (
    Names, SampleFileNames,
    ::testing::Values (
        // The key candidate "m" follows a letter, and "_Am" is no key name.
        NameCase { "01Bas120_Am_1.wav", "Bas", "OTHER", "Bas", 120, "(N/A)", false },
        NameCase { "01Bas120_a_1.wav", "Bas", "OTHER", "Bas", 120, "a", false },
        NameCase { "01Gtr095-D#_2.wav", "Gtr", "OTHER", "Gtr", 95, "D#", false },
        NameCase { "01Bas000_s_Hit.wav", "Bas", "OTHER", "Bas", 0, "(N/A)", true },
        NameCase { "01syn120_a_s.wav", "syn", "Keys", "Synthesizer", 0, "(N/A)", true },
        NameCase { "01syn120_C_1.wav", "syn", "Keys", "Synthesizer", 120, "C", false },
        NameCase { "01syn120_C.wav", "syn", "Keys", "Synthesizer", 120, "C", false },
        NameCase { "01syn120_c_4.WAV", "syn", "Keys", "Synthesizer", 120, "c", false },
        NameCase { "01syn120-G#_1.wav", "syn", "Keys", "Synthesizer", 120, "G#", false },
        NameCase { "01syn1203a_1.wav", "syn", "Keys", "Synthesizer", 120, "a", false },
        NameCase { "01syn1200a_1.wav", "syn", "Keys", "Synthesizer", 120, "(N/A)", false },
        NameCase { "01syn120_x-5_C_1.wav", "syn", "Keys", "Synthesizer", 120, "C", false },
        NameCase { "01syn120_b1_1.wav", "syn", "Keys", "Synthesizer", 120, "(N/A)", false },
        NameCase { "1_05syn100_a_1.wav", "syn", "Keys", "Synthesizer", 100, "a", false },
        NameCase { "01mix029_e_1.wav", "mix", "Basics", "Mixes", 29, "e", false },
        NameCase { "01drm120_C_1.wav", "drm", "Drums", "Drumloop", 120, "(N/A)", false },
        NameCase { "01prc120_C_1.wav", "prc", "PERCUSSION", "Percussion", 120, "(N/A)", false },
        NameCase { "01syn1x0_C_1.wav", "syn", "Keys", "Synthesizer", 1, "C", false }),
    [] (const auto& testInfo) {
        // GoogleTest allows only letters, digits and underscores in a case name and needs each to
        // be unique. Two file names that differ only in the characters removed here, such as
        // "-G_1" and "-G#_1", would clash.
        return juce::String (testInfo.param.fileName).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

TEST (SampleFileNameEdges, ShortAndOddNamesGiveAValidKeyWithoutReadingPastTheEnd)
{
    for (const auto* name : { "", "a", "ab", "a_", "_", "#", "a_#", "ab#", "01", "01syn", "01syn12", "01syn120",
                              "01syn120_", "01syn120_#_1.wav", ".wav", "_s.wav", "x_a_", "01_-_" })
    {
        // The trace names the input in a failure, as the checks below only give bounds.
        SCOPED_TRACE (name);
        const auto parsed = parseSampleFileName (name, fakeTaxonomy);
        EXPECT_TRUE (getKeyNames().contains (parsed.key)) << parsed.key;
        EXPECT_GE (parsed.bpm, 0);
        EXPECT_LE (parsed.instrumentAbbr.length(), 3);
    }
}

TEST (KeyNamesList, HasTwelveMajorTwelveMinorAndNoKeyLast)
{
    // Major keys take the indices 0 to 11, minor keys 12 to 23, and the entry for no key is 24.
    const auto& names = getKeyNames();
    ASSERT_EQ (names.size(), 25);
    EXPECT_EQ (names[0], "C");
    EXPECT_EQ (names[12], "c");
    EXPECT_EQ (names[24], "(N/A)");
}
} // namespace
