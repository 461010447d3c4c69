/*
 * Looks up images by name in the embedded VendrilResources data, decodes them with JUCE and
 * compares their sizes with tables of expected values. One parameterised test runs for the button
 * images and the tutorial pages. A second test decodes the seven pages again and counts, in three
 * zones, the pixels that differ from the palette's background.
 */
#include "gui/look/Palette.h"

#include <VendrilResources.h>
#include <gtest/gtest.h>

namespace
{
struct ResourceImage
{
    const char* name;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResourceImage; without it a failing case is printed as raw bytes.
void PrintTo (const ResourceImage& image, std::ostream* out) { *out << image.name; }

juce::Image decode (const char* resourceName)
{
    int size = 0;
    const auto* data = VendrilResources::getNamedResource (resourceName, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

class ResourceImages : public ::testing::TestWithParam<ResourceImage>
{
};

TEST_P (ResourceImages, DecodeAtTheirSize)
{
    const auto image = decode (GetParam().name);

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), GetParam().width);
    EXPECT_EQ (image.getHeight(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P (Buttons, ResourceImages,
                          ::testing::Values (ResourceImage { "play_grey_png", 32, 32 }, ResourceImage { "play_orange_png", 32, 32 },
                                             ResourceImage { "rnd_grey_png", 39, 44 }, ResourceImage { "rnd_orange_png", 39, 44 },
                                             ResourceImage { "undo_grey_png", 37, 40 }, ResourceImage { "undo_orange_png", 37, 40 },
                                             ResourceImage { "redo_grey_png", 37, 40 }, ResourceImage { "redo_orange_png", 37, 40 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

INSTANTIATE_TEST_SUITE_P (TutorialPages, ResourceImages,
                          ::testing::Values (ResourceImage { "tutorial1_png", 1066, 1422 }, ResourceImage { "tutorial2_png", 1066, 1422 },
                                             ResourceImage { "tutorial3_png", 1066, 1422 }, ResourceImage { "tutorial4_png", 1066, 1422 },
                                             ResourceImage { "tutorial5_png", 1066, 1422 }, ResourceImage { "tutorial6_png", 1066, 1422 },
                                             ResourceImage { "tutorial7_png", 1066, 1422 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

/** Pixels of the zone that differ from the page's background colour. */
int markedPixels (const juce::Image& page, juce::Rectangle<int> zone)
{
    int marked = 0;
    // getBottom and getRight are exclusive: the zone { 778, 1, 86, 60 } covers x 778 to 863 and y
    // 1 to 60.
    for (int y = zone.getY(); y < zone.getBottom(); ++y)
        for (int x = zone.getX(); x < zone.getRight(); ++x)
            if (page.getPixelAt (x, y).getARGB() != Palette::backgroundColour.getARGB())
                ++marked;
    return marked;
}

TEST (TutorialPages, ShowSomethingInEachOfTheirClickZones)
{
    const juce::Rectangle<int> zones[] = { { 778, 1, 86, 60 }, { 895, 1, 86, 60 }, { 1002, 1, 59, 60 } };

    for (int page = 1; page <= 7; ++page)
    {
        const auto image = decode (("tutorial" + juce::String (page) + "_png").toRawUTF8());
        ASSERT_TRUE (image.isValid());
        // The count below needs the page's background to equal the palette colour exactly; with
        // any other shade every pixel would count as marked and an empty zone would pass.
        ASSERT_EQ (image.getPixelAt (1065, 1).getARGB(), Palette::backgroundColour.getARGB()) << "page " << page;

        // More than a twentieth must be marked: above 258 of 5160 pixels in the 86 wide zones,
        // above 177 of 3540 in the last.
        for (const auto& zone : zones)
            EXPECT_GT (markedPixels (image, zone), zone.getWidth() * zone.getHeight() / 20) << "page " << page << " zone x " << zone.getX();
    }
}
} // namespace
