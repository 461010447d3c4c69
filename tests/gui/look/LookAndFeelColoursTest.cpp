/*
 * Pins the palette, the colours of the two looks and the choice of a system sans-serif family to
 * literal values. expectColours compares a look with a table of ids and ARGB values; the base
 * look's table serves twice, for that look itself and, less the ids that ImageButtonLookAndFeel
 * overrides, for what the derived look inherits. The family cases pass in their own lists of
 * installed names, so they do not depend on the machine's fonts.
 */
#include "gui/look/ImageButtonLookAndFeel.h"
#include "gui/look/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The expected value is written out as 0xAARRGGBB beside the constant, so a change to the palette
// alone fails the test.
struct NamedColour
{
    const char* name;
    juce::Colour colour;
    juce::uint32 argb;
};

// Lets GoogleTest name the entry in a failure instead of dumping its bytes.
void PrintTo (const NamedColour& entry, std::ostream* out) { *out << entry.name; }

class PaletteColours : public ::testing::TestWithParam<NamedColour>
{
};

TEST_P (PaletteColours, AreTheirLiterals) { EXPECT_EQ (GetParam().colour.getARGB(), GetParam().argb); }

INSTANTIATE_TEST_SUITE_P (Palette, PaletteColours,
                          ::testing::Values (NamedColour { "highlight", Palette::highlightColour, 0xffff5c00 },
                                             NamedColour { "highlightDim", Palette::highlightDimColour, 0xffb64100 },
                                             NamedColour { "highlightBright", Palette::highlightBrightColour, 0x3fff5c00 },
                                             NamedColour { "grey", Palette::greyColour, 0xffb5b5b5 },
                                             NamedColour { "greyText", Palette::greyTextColour, 0xffb5b5b5 },
                                             NamedColour { "panel", Palette::panelColour, 0xff262626 },
                                             NamedColour { "background", Palette::backgroundColour, 0xff0d0d0d }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (PaletteColours, DimIsTheHighlightDarkenedAsJuceDarkens)
{
    // darker divides each channel by 1 + 0.4 and drops the fraction: 0xff is 255 / 1.4 = 182 or
    // 0xb6, 0x5c is 92 / 1.4 = 65 or 0x41, and 0 stays 0.
    EXPECT_EQ (Palette::highlightColour.darker (0.4f).getARGB(), Palette::highlightDimColour.getARGB());
}

/** A colour id by its number (which pins JUCE's identifier too) and the colour it must have. */
struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

using ColourTable = std::vector<ColourEntry>;

void expectColours (const juce::LookAndFeel& look, const ColourTable& table)
{
    for (const auto& entry : table)
    {
        SCOPED_TRACE (juce::String::toHexString (entry.id).toStdString());
        // JUCE's findColour answers black for an id that was never set, so the black entries would
        // pass without this check.
        EXPECT_TRUE (look.isColourSpecified (entry.id));
        EXPECT_EQ (look.findColour (entry.id).getARGB(), entry.argb);
    }
}

const ColourTable vendrilColours {
    { 0x1000281, 0xffffffff },
    { 0x1000102, 0xffffffff },
    { 0x1000103, 0xffff5c00 },
    { 0x1000101, 0xff262626 },
    { 0x1000201, 0xffff5c00 },
    { 0x1000202, 0xffff5c00 },
    { 0x1000203, 0xff000000 },
    { 0x1000206, 0x80262626 },
    { 0x1000c00, 0xffff5c00 },
    { 0x1000b00, 0xff000000 },
    { 0x1000a00, 0xffff5c00 },
    { 0x1000d00, 0xffff5c00 },
    { 0x1000700, 0xff000000 },
    { 0x1000600, 0xffb5b5b5 },
    { 0x1000900, 0xff4d4d4d },
    { 0x1000800, 0xffb5b5b5 },
    { 0x1002810, 0xffb64100 },
    { 0x1002800, 0xff000000 },
    { 0x1002820, 0xffff5c00 },
    { 0x1000300, 0xff000000 },
    { 0x1000400, 0xffff5c00 },
    { 0x1001800, 0xff262626 },
    { 0x1001810, 0xffffffff },
    { 0x1001820, 0xff0d0d0d },
    { 0x1001a00, 0xffff5c00 },
    { 0x1001900, 0xff0d0d0d },
    { 0x1005815, 0xffffffff },
    { 0x1005813, 0xffb5b5b5 },
    { 0x1005800, 0xff000000 },
};

TEST (LookAndFeelColours, VendrilSetsAllTwentyNine)
{
    // An entry added to the table needs this number changed, and the 29 in the next test as well.
    ASSERT_EQ (vendrilColours.size(), 29u);
    VendrilLookAndFeel look;
    expectColours (look, vendrilColours);
}

TEST (LookAndFeelColours, ImageButtonSetsSixteenMoreOverVendrils)
{
    const ColourTable own {
        { 0x1000280, 0xff0d0d0d },
        { 0x1000a00, 0xffb5b5b5 },
        { 0x1000e00, 0xffb5b5b5 },
        { 0x1000d00, 0xffb5b5b5 },
        { 0x1000c00, 0xffb5b5b5 },
        { 0x1000600, 0xffb5b5b5 },
        { 0x1000800, 0xffb5b5b5 },
        { 0x1000900, 0xff262626 },
        { 0x1000201, 0xffb5b5b5 },
        { 0x1000203, 0xff0d0d0d },
        { 0x1000202, 0xffb5b5b5 },
        { 0x1000205, 0xffb5b5b5 },
        { 0x1000204, 0xffb5b5b5 },
        { 0x1000281, 0xffb5b5b5 },
        { 0x1001310, 0xff262626 },
        { 0x1000101, 0xff323232 },
    };
    ASSERT_EQ (own.size(), 16u);
    juce::Component area;
    // area is declared first so that it outlives the look built on it.
    ImageButtonLookAndFeel look (area);

    expectColours (look, own);

    // The rest stay as the base sets them.
    ColourTable inherited;
    for (const auto& entry : vendrilColours)
        if (std::none_of (own.begin(), own.end(), [&] (const auto& mine) { return mine.id == entry.id; }))
            inherited.push_back (entry);
    // Five of the sixteen ids are new (0x1000280, 0x1000e00, 0x1000205, 0x1000204 and 0x1001310),
    // so eleven replace base entries and 18 base entries remain.
    EXPECT_EQ (inherited.size(), 29u - 11u);
    expectColours (look, inherited);
}

struct FamilyCase
{
    const char* name;
    std::vector<const char*> installed;
    const char* expected;
};

void PrintTo (const FamilyCase& testCase, std::ostream* out) { *out << testCase.name; }

class SansSerifFamilies : public ::testing::TestWithParam<FamilyCase>
{
};

TEST_P (SansSerifFamilies, PickTheFirstPreferredInstalledName)
{
    juce::StringArray installed;
    for (const auto* name : GetParam().installed)
        installed.add (name);

    EXPECT_EQ (VendrilLookAndFeel::pickSansSerifFamily (installed), juce::String (GetParam().expected));
}

// Matching ignores case and the answer takes the preferred spelling, so arial gives Arial. The
// order of preference decides, not that of the list: Lucida Sans Unicode wins although Tahoma and
// Helvetica stand before it. Arial Black does not count as Arial, and no match gives an empty
// string.
INSTANTIATE_TEST_SUITE_P (
    Lists, SansSerifFamilies,
    ::testing::Values (FamilyCase { "None", {}, "" }, FamilyCase { "NoneOfThePreferred", { "DejaVu Sans", "Liberation Serif" }, "" },
                       FamilyCase { "OtherCase", { "DejaVu Sans", "arial" }, "Arial" },
                       FamilyCase { "PreferenceOrderNotListOrder", { "Tahoma", "Helvetica", "Lucida Sans Unicode" }, "Lucida Sans Unicode" },
                       FamilyCase { "FirstPreference", { "lucida grande", "Arial" }, "Lucida Grande" },
                       FamilyCase { "WholeNamesOnly", { "Arial Black", "Tahoma" }, "Tahoma" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
