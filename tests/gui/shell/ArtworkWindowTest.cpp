#include "gui/shell/VendrilMainComponent.h"

#include "gui/look/Palette.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** One piece of artwork of the main component: where it is, the image it shows and whether a
    pixel shows the artwork's own colour rather than the background. */
struct ArtworkPlace
{
    juce::Component* component;
    juce::Image image;
    std::function<bool (juce::Colour)> isArtworkColour;
};

bool isOrange (juce::Colour c)
{
    return c.getRed() > 0x90 && c.getRed() > c.getGreen() + 0x50 && c.getBlue() < 0x40;
}

bool isLight (juce::Colour c)
{
    return c.getRed() > 0x70 && c.getGreen() > 0x70 && c.getBlue() > 0x70;
}

/** Whether the main component's own paint shows at the pixel: its black band or its background. */
bool isMainBackground (juce::Colour c)
{
    return isNearColour (c, juce::Colours::black, 2) || isNearColour (c, Palette::backgroundColour, 2);
}

struct ArtworkCase
{
    const char* name;
    int width; // of the main component
};

using vendril::test::caseName;
using vendril::test::operator<<;

/** The product's editor on screen at a width, after the product installed its look as JUCE's
    default. */
class ArtworkOnScreen : public ::testing::TestWithParam<ArtworkCase>
{
protected:
    ArtworkOnScreen()
    {
        product.openEditor().setSize (GetParam().width, GetParam().width * 4 / 3);
        pumpPendingMessages (100);
    }

    ScopedHome home;
    InProcessProduct product { decliningDialogs() };
};

// The word mark, the product logo and the icon are drawn as plain artwork filling their places:
// outside the fitted image the main component's own black band and background show (no button
// fill), and the artwork's colour runs across at least 90 % of the fitted area's width.
TEST_P (ArtworkOnScreen, LogosAndIconFillTheirPlacesWithTheirArtwork)
{
    auto& main = product.getMainComponent();
    const auto picture = main.createComponentSnapshot (main.getLocalBounds(), true, 1.0f);
    keepScreenshot (picture, "Artwork" + juce::String (GetParam().width));

    const ArtworkPlace places[] = {
        { &main.getPublisherLogo(), main.getPublisherLogo().getImage(), isLight },
        { &main.getProductLogo(), main.getProductLogo().getImage(), isOrange },
        { &main.getIconButton(), main.getIconButton().getNormalImage(), isOrange },
    };
    for (const auto& place : places)
    {
        SCOPED_TRACE (place.component == &main.getIconButton() ? "icon" : place.component == &main.getProductLogo() ? "product logo"
                                                                                                                    : "word mark");
        ASSERT_TRUE (place.image.isValid());
        const auto bounds = place.component->getBounds();
        const auto fitted = ImagePainter::getDrawnArea (place.image.getBounds(), bounds.getWidth(), bounds.getHeight()) + bounds.getPosition();
        ASSERT_GT (fitted.getHeight(), 4);

        // Where a part of the main component overlaps the place (the top bar's first row meets
        // the last row of the word mark and the icon), its own paint shows, in front or through
        // the artwork's gaps. The screens, behind the product logo, paint the main background.
        const auto hidden = [&] (int x, int y) {
            for (auto* sibling : main.getChildren())
                if (sibling != place.component && sibling != &main.getSpoolviewScreen() && sibling != &main.getBrowserScreen()
                    && sibling->isVisible() && sibling->getBounds().contains (x, y))
                    return true;
            return false;
        };
        int outside = 0, filled = 0;
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
                if (! fitted.contains (x, y) && ! hidden (x, y))
                {
                    ++outside;
                    filled += isMainBackground (picture.getPixelAt (x, y)) ? 0 : 1;
                }
        EXPECT_GT (outside, 0);
        EXPECT_EQ (filled, 0) << "pixels of " << outside << " around the artwork not the main component's own";

        int first = fitted.getRight(), last = fitted.getX() - 1;
        for (int x = fitted.getX(); x < fitted.getRight(); ++x)
            for (int y = fitted.getY(); y < fitted.getBottom(); ++y)
                if (place.isArtworkColour (picture.getPixelAt (x, y)))
                {
                    first = juce::jmin (first, x);
                    last = juce::jmax (last, x);
                }
        EXPECT_GE (last - first + 1, fitted.getWidth() * 9 / 10) << "the artwork runs from " << first << " to " << last << " in " << fitted.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Widths, ArtworkOnScreen, ::testing::Values (ArtworkCase { "Default", 525 }, ArtworkCase { "Wide", 700 }), caseName<ArtworkCase>);
} // namespace
