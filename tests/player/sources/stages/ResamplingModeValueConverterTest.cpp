/*
 * Tests the conversion between resampling mode numbers and their names in both directions, with
 * Looped (2) as the answer to anything unknown.
 */
#include "player/sources/stages/ResamplingModeValueConverter.h"

#include <gtest/gtest.h>

using hrbControllableAudio::ResamplingModeValueConverter;

namespace
{
struct ModeText
{
    int mode;
    const char* text;
};

// An unknown number is no error: convert still returns 0. The preset text shows that the result is
// really written.
TEST (ResamplingModeValueConverter, NamesEveryModeAndShowsAnyOtherNumberAsLooped)
{
    const ResamplingModeValueConverter converter;
    const ModeText table[] = { { 1, "Sliced" }, { 2, "Looped" }, { 0, "Vari-Speed" }, { 3, "Pitch-Speed" }, { 4, "Looped" }, { -1, "Looped" }, { std::numeric_limits<int>::min(), "Looped" } };
    for (const auto& row : table)
    {
        juce::String text ("unchanged");
        EXPECT_EQ (converter.convert (row.mode, text), 0) << row.mode;
        EXPECT_EQ (text, row.text) << row.mode;
    }
}

// Case, spaces and line ends count, and digits are not read as numbers: "3" gives 2, not 3. The
// preset -7 is no mode, so an unwritten result would show.
TEST (ResamplingModeValueConverter, ReadsTheExactNamesAndAnyOtherTextAsLooped)
{
    const ResamplingModeValueConverter converter;
    const ModeText table[] = { { 1, "Sliced" }, { 2, "Looped" }, { 0, "Vari-Speed" }, { 3, "Pitch-Speed" }, { 2, "sliced" }, { 2, "Sliced " }, { 2, "0" }, { 2, "3" }, { 2, "" }, { 2, "Vari-Speed\n" } };
    for (const auto& row : table)
    {
        int mode = -7;
        EXPECT_EQ (converter.convert (juce::String (row.text), mode), 0) << row.text;
        EXPECT_EQ (mode, row.mode) << row.text;
    }
}
} // namespace
