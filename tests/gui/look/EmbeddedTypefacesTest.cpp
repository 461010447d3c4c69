/*
 * Checks that the Regular and Bold typefaces compiled into the program load under the right family
 * and style, cover printable ASCII, borrow a default glyph for a character they lack, and are
 * shared until released. Each test runs once per EmbeddedStyle, which pairs a getter with the raw
 * resource bytes. What the getters load outlives a test, so the fixture releases it after each
 * one.
 */
#include "gui/look/EmbeddedTypefaces.h"

#include <VendrilResources.h>
#include <gtest/gtest.h>

namespace
{
struct EmbeddedStyle
{
    const char* style;
    juce::Typeface::Ptr (*get)();
    const char* data;
    int size;
};

// GoogleTest finds this through the argument's namespace and prints the style name instead of the
// struct's raw bytes.
void PrintTo (const EmbeddedStyle& style, std::ostream* out) { *out << style.style; }

class EmbeddedTypefaces : public ::testing::TestWithParam<EmbeddedStyle>
{
protected:
    void TearDown() override { releaseEmbeddedTypefaces(); }
};

// Returns an empty path when the typeface yields no glyph, which is what the callers test for; the
// offsets are there because the call needs them.
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    juce::Path outline;
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}

TEST_P (EmbeddedTypefaces, ReloadUnderTheirOwnFamilyAndStyle)
{
    juce::MemoryInputStream stream (GetParam().data, (size_t) GetParam().size, false);
    juce::CustomTypeface reloaded (stream);

    EXPECT_EQ (reloaded.getName(), "Vendril Display");
    EXPECT_EQ (reloaded.getStyle(), GetParam().style);
    EXPECT_EQ (GetParam().get()->getName(), "Vendril Display");
    EXPECT_EQ (GetParam().get()->getStyle(), GetParam().style);
}

TEST_P (EmbeddedTypefaces, HaveAnOutlineForEveryPrintableAsciiCharacter)
{
    auto typeface = GetParam().get();

    // Starts at '!' because a space has no outline: 0x21 to 0x7e makes 94 characters.
    for (juce::juce_wchar character = '!'; character <= '~'; ++character)
    {
        SCOPED_TRACE (juce::String::charToString (character));
        EXPECT_FALSE (outlineOf (*typeface, character).isEmpty());
    }
}

TEST_P (EmbeddedTypefaces, BorrowTheDefaultSansSerifGlyphOfACharacterTheyLack)
{
    // Hebrew alef: the converted font has no Hebrew, JUCE's default sans-serif on Debian has.
    constexpr juce::juce_wchar alef = 0x5d0;
    auto fallback = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 1.0f, juce::Font::plain));
    const auto expected = outlineOf (*fallback, alef);
    // Two empty paths would compare equal and prove nothing.
    ASSERT_FALSE (expected.isEmpty());

    const auto borrowed = outlineOf (*GetParam().get(), alef);

    EXPECT_TRUE (borrowed == expected);
}

TEST_P (EmbeddedTypefaces, AreSharedUntilReleasedAndThenLoadedAfresh)
{
    // Holding this pointer keeps the old object alive, so the reloaded one cannot land at the same
    // address.
    auto first = GetParam().get();
    EXPECT_EQ (GetParam().get(), first);

    releaseEmbeddedTypefaces();
    auto second = GetParam().get();

    EXPECT_NE (second, first);
    EXPECT_EQ (second->getStyle(), first->getStyle());
    EXPECT_FALSE (outlineOf (*first, 'A').isEmpty()); // the first one stays usable
}

INSTANTIATE_TEST_SUITE_P (
    Styles, EmbeddedTypefaces,
    ::testing::Values (EmbeddedStyle { "Regular", getRegularTypeface, VendrilResources::VendrilDisplayRegular_typeface, VendrilResources::VendrilDisplayRegular_typefaceSize },
                       EmbeddedStyle { "Bold", getBoldTypeface, VendrilResources::VendrilDisplayBold_typeface, VendrilResources::VendrilDisplayBold_typefaceSize }),
    [] (const auto& testCase) { return std::string (testCase.param.style); });
} // namespace
