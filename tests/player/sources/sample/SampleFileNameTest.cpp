/*
 * Feeds a table of file names to two static functions, one that reads a tempo from the name and
 * one that looks for the single-shot mark, and compares both results with each row.
 */
#include "player/sources/sample/SampleFileName.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    const char* label;
    const char* fileName;
    // 0.0 means that the name gives no tempo.
    double tempo;
    bool singleShot;
};

class SampleFileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (SampleFileNames, GiveTheTempoAndTheSingleShotMark)
{
    EXPECT_EQ (SampleFileName::tempoFromFileName (GetParam().fileName), GetParam().tempo);
    EXPECT_EQ (SampleFileName::isSingleShot (GetParam().fileName), GetParam().singleShot);
}

// Folders do not count: the part after the last slash is read, so 999 in front of it is ignored,
// and backslashes separate where there is no slash. The number is expected after the first word,
// or after the second if the first is a single letter; at the end of Bass_Am_120 it gives 0.
INSTANTIATE_TEST_SUITE_P (
    Table, SampleFileNames,
    ::testing::Values (NameCase { "plain", "Bass_120_Am.wav", 120.0, false }, NameCase { "inFolder", "Loops/Bass_120_Am.wav", 120.0, false },
                       NameCase { "libraryUrl", "vendril:Bank/Loops/Bass_120_Am.wav", 120.0, false },
                       NameCase { "backslashPath", "C:\\Samples\\Loops\\Drum_096_Cm.wav", 96.0, false },
                       NameCase { "slashBeatsBackslash", "a\\b_999_x/Keys_085_C.wav", 85.0, false },
                       NameCase { "letterPrefix", "D_Bass_128_Am.wav", 128.0, false },
                       NameCase { "twoDigitTempo", "Pads_90_Am.wav", 90.0, false }, NameCase { "noDigits", "Bass_Am_120.wav", 0.0, false },
                       NameCase { "empty", "", 0.0, false }, NameCase { "oneCharacter", "a", 0.0, false },
                       NameCase { "shortWord", "Bass", 0.0, false }, NameCase { "shortPrefixed", "a_b", 0.0, false },
                       NameCase { "endsInTempo", "Bass_1", 1.0, false }, NameCase { "trailingSlash", "Loops/", 0.0, false },
                       NameCase { "singleShot", "Hits_120_s_A.wav", 120.0, true }, NameCase { "singleShotNoTempo", "Crash_s_.wav", 0.0, true }),
    [] (const auto& testCase) { return std::string (testCase.param.label); });
} // namespace
