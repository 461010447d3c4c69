/*
 * Paints through the look's drawing methods into images in memory and checks their pixels, then
 * covers typeface lookup, popup fonts and the lifetime of the shared look. The drawing tests call
 * the look directly with a widget that is never shown and only supplies state, so they open no
 * window. The embedded typefaces are shared, and destroying a look releases them, so a test that
 * compares typeface pointers has to hold on to the old one.
 */
#include "gui/look/EmbeddedTypefaces.h"
#include "gui/look/ImageButtonLookAndFeel.h"
#include "gui/look/Palette.h"
#include "player/engine/VendrilEngine.h"
#include "tests/gui/support/ButtonProbes.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::innerGradientAt;
using vendril::test::near;
using vendril::test::ScopedHome;

// Starts fully transparent, so a pixel with alpha 0 is one that nothing has painted. The software
// image type keeps the drawing off the platform's native renderer, so the pixels do not vary with
// it.
juce::Image blank (int width, int height) { return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType()); }

struct BackgroundCase
{
    const char* name;
    bool toggled, over, down;
    juce::uint32 top, bottom; // the inner gradient's ends before any brightening
};

// GoogleTest calls this to show the case by name in failure messages.
void PrintTo (const BackgroundCase& testCase, std::ostream* out) { *out << testCase.name; }

class ButtonBackgrounds : public ::testing::TestWithParam<BackgroundCase>
{
protected:
    static constexpr juce::uint32 onColour = 0xff20c040;
    static constexpr int width = 60, height = 40;

    // over and down go in as arguments and are not set on the button, which carries just its size,
    // toggle and on colour. The red background argument is part of no expected gradient, so red
    // showing up in the result would fail.
    juce::Image paint (bool toggled, bool over, bool down)
    {
        juce::TextButton button ("b");
        button.setSize (width, height);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
        button.setToggleState (toggled, juce::dontSendNotification);
        auto image = blank (width, height);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, juce::Colours::red, over, down);
        return image;
    }

    VendrilLookAndFeel look;
};

TEST_P (ButtonBackgrounds, FillTheInnerShapeWithTheStateGradient)
{
    const auto& c = GetParam();
    auto top = juce::Colour (c.top), bottom = juce::Colour (c.bottom);
    // Hovering raises the brightness of both ends by a tenth and leaves their alpha alone: 0x32 is
    // 50 and becomes 55 or 0x37.
    if (c.over)
    {
        top = top.withMultipliedBrightness (1.1f);
        bottom = bottom.withMultipliedBrightness (1.1f);
    }
    const auto image = paint (c.toggled, c.over, c.down);

    EXPECT_TRUE (near (image.getPixelAt (1, height / 2), juce::Colour (0xff1a1a1a)));
    for (int y : { 7, 20, 30 })
    {
        SCOPED_TRACE (y);
        EXPECT_TRUE (near (image.getPixelAt (width / 2, y), innerGradientAt (top, bottom, height, y)));
    }
}

// The idle bottom colour has alpha 0x32, about a fifth, so what lies beneath shows through there.
// darker (0.6f) divides each channel by 1.6: the on colour's green 0xc0, 192, becomes 120 or 0x78.
// Pressed expects the on gradient although its toggle is off, since holding the button down counts
// as on.
INSTANTIATE_TEST_SUITE_P (
    States, ButtonBackgrounds,
    ::testing::Values (BackgroundCase { "Idle", false, false, false, 0xff323232, 0x321e1e1e },
                       BackgroundCase { "Over", false, true, false, 0xff323232, 0x321e1e1e },
                       BackgroundCase { "ToggledOn", true, false, false, 0xff20c040, juce::Colour (0xff20c040).darker (0.6f).getARGB() },
                       BackgroundCase { "ToggledOnAndOver", true, true, false, 0xff20c040, juce::Colour (0xff20c040).darker (0.6f).getARGB() },
                       BackgroundCase { "Pressed", false, false, true, 0xff20c040, juce::Colour (0xff20c040).darker (0.6f).getARGB() }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Runs once, not per case: it takes paint from the fixture but never calls GetParam, which is
// valid only in a parameterised test. Both images have the toggle on, so their gradients are alike
// and only the position of the inner shape differs.
TEST_F (ButtonBackgrounds, MoveTheInnerShapeOnePixelRightAndDownWhilePressed)
{
    const auto up = paint (true, false, false);
    const auto down = paint (true, false, true);

    // The black outline of the inner shape is darkest where it lies over the frame: on pixels 2 and
    // width - 3 (3 and width - 2 while down), across and along.
    const auto dark = [] (juce::Colour colour) { return colour.getBrightness() < 0.08f; };
    // The frame's 0x1a has brightness 26 / 255 = 0.10 and so is not dark; a pixel must fall below
    // 0.08, about 20, which takes the outline on top of the frame. Each edge has two neighbouring
    // probes, one dark only while up and one only while down, so an outline that grew instead of
    // moving would fail.
    const struct
    {
        int x, y;
        bool darkUp, darkDown;
    } probes[] = {
        { 2, height / 2, true, false },
        { 3, height / 2, false, true },
        { width - 3, height / 2, true, false },
        { width - 2, height / 2, false, true },
        { width / 2, 2, true, false },
        { width / 2, 3, false, true },
    };
    for (const auto& probe : probes)
    {
        SCOPED_TRACE (juce::String (probe.x) + ", " + juce::String (probe.y));
        EXPECT_EQ (dark (up.getPixelAt (probe.x, probe.y)), probe.darkUp);
        EXPECT_EQ (dark (down.getPixelAt (probe.x, probe.y)), probe.darkDown);
    }
}

TEST (ImageButtons, DrawTheImageInsetByAFifthOfTheArea)
{
    VendrilLookAndFeel look;
    juce::ImageButton button ("image");
    button.setSize (100, 100);
    // Solid blue and smaller than the target: 40 pixels cannot reach from 24 to 76, so the probes
    // also show that the picture is scaled up.
    auto picture = blank (40, 40);
    picture.clear (picture.getBounds(), juce::Colour (0xff0000ff));
    auto image = blank (100, 100);
    {
        juce::Graphics g (image);
        look.drawImageButton (g, &picture, 0, 0, 100, 100, juce::Colours::transparentBlack, 1.0f, button);
    }

    const auto blue = [&] (int x, int y) { return image.getPixelAt (x, y).getARGB() == 0xff0000ff; };
    EXPECT_TRUE (blue (24, 24));
    EXPECT_TRUE (blue (76, 76));
    EXPECT_FALSE (blue (21, 50));
    EXPECT_FALSE (blue (79, 50));
    EXPECT_FALSE (blue (50, 21));
    EXPECT_FALSE (blue (50, 79));
}

struct LabelCase
{
    const char* name;
    bool enabled;
    float alpha;
};

void PrintTo (const LabelCase& testCase, std::ostream* out) { *out << testCase.name; }

class LabelPainting : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P (LabelPainting, DrawsTextOnlyInsideTheBorderAtTheEnabledAlpha)
{
    VendrilLookAndFeel look;
    // Forty wide letters at height 20 cannot fit on one line of 176 pixels, so text that ignored
    // the border would spill over it and be caught. The stems of an H also give pixels that are
    // covered completely.
    juce::Label label ("label", "HHHHHHHHHHHHHHHHHHHH HHHHHHHHHHHHHHHHHHHH");
    label.setBounds (0, 0, 200, 60);
    label.setBorderSize ({ 8, 12, 8, 12 });
    label.setFont (juce::Font (20.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setEnabled (GetParam().enabled);
    auto image = blank (200, 60);
    {
        juce::Graphics g (image);
        look.drawLabel (g, label);
    }

    const juce::Rectangle<int> inside (12, 8, 200 - 24, 60 - 16);
    int textPixels = 0, fullPixels = 0;
    // 1.0 gives 255 and 0.5 gives 128.
    const auto full = juce::roundToInt (GetParam().alpha * 255.0f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto alpha = image.getPixelAt (x, y).getAlpha();
            if (inside.contains (x, y))
            {
                textPixels += alpha > 0 ? 1 : 0;
                fullPixels += std::abs (alpha - full) <= 1 ? 1 : 0;
                // With full at 255 the limit of 267 is out of reach, so this bounds the disabled
                // case alone, at 140. ASSERT stops at the first bad pixel instead of reporting up
                // to 12000 of them.
                ASSERT_LE (alpha, full + 12) << x << ", " << y; // no more than the fill plus the thin stroke
            }
            else
            {
                ASSERT_LE (alpha, 1) << x << ", " << y;
            }
        }
    EXPECT_GT (textPixels, inside.getWidth() * inside.getHeight() / 10);
    EXPECT_GT (fullPixels, 20); // the glyphs' stems, covered by the fill at the label's alpha
}

INSTANTIATE_TEST_SUITE_P (States, LabelPainting,
                          ::testing::Values (LabelCase { "Enabled", true, 1.0f }, LabelCase { "Disabled", false, 0.5f }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (ScrollBars, AreTenPixelsWideWithoutArrowButtons)
{
    VendrilLookAndFeel look;
    juce::Viewport viewport;
    viewport.setLookAndFeel (&look);
    EXPECT_EQ (viewport.getScrollBarThickness(), 10);

    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&look);
    bar.setBounds (0, 0, 10, 200);
    for (auto* child : bar.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());

    bar.setLookAndFeel (nullptr);
    viewport.setLookAndFeel (nullptr);
}

TEST (Typefaces, ADefaultFamilyFontGetsTheBoldEmbeddedFaceAndANamedFamilyItsOwn)
{
    VendrilLookAndFeel look;

    for (auto style : { juce::Font::plain, juce::Font::bold })
    {
        auto mapped = look.getTypefaceForFont (juce::Font (14.0f, style));
        EXPECT_EQ (mapped->getName(), "Vendril Display");
        EXPECT_EQ (mapped->getStyle(), "Bold");
    }

    // An index past the end of a StringArray gives an empty string, so with no fonts installed the
    // ASSERT below stops the test.
    const auto named = juce::Font::findAllTypefaceNames()[0];
    ASSERT_TRUE (named.isNotEmpty());
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (named, 14.0f, juce::Font::plain))->getName(), named);
}

TEST (Typefaces, TheAlertMessageFontIsAPlainSystemFamilyOf16)
{
    VendrilLookAndFeel look;
    const auto font = look.getAlertWindowMessageFont();

    EXPECT_TRUE (font.getTypefaceName().isNotEmpty());
    // The look's family may be empty, as no preferred one need be installed; then only the checks
    // around this one bind the font.
    EXPECT_TRUE (look.getSansSerifFamily().isEmpty() || font.getTypefaceName() == look.getSansSerifFamily());
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_NE (look.getTypefaceForFont (font)->getName(), "Vendril Display");
}

TEST (Typefaces, AreLoadedAfreshAfterAnyLookIsDestroyed)
{
    juce::Component area;
    // Kept for the whole test: while the old typeface lives, a new one cannot reuse its address,
    // so EXPECT_NE shows a real reload.
    auto before = getBoldTypeface();
    {
        // The look hands out the same shared object as getBoldTypeface, and its destruction at the
        // end of this scope releases it.
        ImageButtonLookAndFeel look (area);
        EXPECT_EQ (look.getTypefaceForFont (juce::Font (14.0f)), before);
    }
    auto after = getBoldTypeface();

    EXPECT_NE (after, before);
    EXPECT_EQ (after->getStyle(), "Bold");
    releaseEmbeddedTypefaces(); // as the shared look does when JUCE shuts down
}

TEST (SharedLook, IsOneInstanceUntilJuceShutsDown)
{
    auto* first = VendrilLookAndFeel::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (VendrilLookAndFeel::getInstance(), first);
    juce::LookAndFeel::setDefaultLookAndFeel (first);
    // A new instance may be allocated at the address of the old one, so pointers cannot tell the
    // two apart. A colour set under this id can, since a fresh look lacks it.
    constexpr int marker = 0x7e570001;
    first->setColour (marker, juce::Colours::red);

    // Deletes every object registered for shutdown, not only the look. From here on first dangles
    // and is compared by address but not dereferenced.
    juce::DeletedAtShutdown::deleteAll();

    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (first));
    auto* second = VendrilLookAndFeel::getInstance();
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->isColourSpecified (marker));
}

// The thumb shows the engine's clip flag as it is at each paint: orange while on, grey while off,
// and painting tells none of the flag's listeners.
TEST (SliderThumbs, FollowTheEnginesClippingWithoutNotifyingAnyone)
{
    struct Counter final : hrbControllableAPI::ParameterChangeListener
    {
        void parameterChanged (hrbControllableAPI::ParameterPtr) override { ++count; }
        int count = 0;
    } listener;
    ScopedHome home;
    RenderCacheSettings cache;
    cache.folder = home.getChildFile ("cache");
    VendrilEngine::Ptr engine = new VendrilEngine (nullptr, cache);
    auto* clipping = engine->getDispatcher().getParameter ("master.clipping");
    ASSERT_NE (clipping, nullptr);
    clipping->addListener (&listener, true);
    juce::Component area;
    ImageButtonLookAndFeel look (area);
    look.setThumbParameter (clipping);
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 200, 40);

    // Starting with false shows that setting an unchanged value notifies nobody: three steps make
    // two changes.
    for (const bool on : { false, true, false })
    {
        clipping->getValue()->setFromBool (on);
        // Read after the flag is set and before painting, so only a notification from painting
        // would make a difference.
        const int notified = listener.count;
        auto image = blank (200, 40);
        {
            juce::Graphics g (image);
            look.drawLinearSliderThumb (g, 0, 0, 200, 40, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        }

        // The thumb is 34 wide, centred on 100: it covers x 83 to 116.
        const auto top = on ? Palette::highlightColour : juce::Colour (0xff323232);
        const auto bottom = on ? Palette::highlightColour.darker (0.6f) : juce::Colour (0x321e1e1e);
        EXPECT_TRUE (near (image.getPixelAt (100, 20), innerGradientAt (top, bottom, 40, 20))) << on;
        EXPECT_EQ (image.getPixelAt (80, 20).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (119, 20).getAlpha(), 0);
        EXPECT_EQ (listener.count, notified) << on;
    }

    EXPECT_EQ (listener.count, 2); // the two changes of the flag, none from painting
    clipping->removeListener (&listener, true);
}

TEST (PopupFonts, FollowTheAreaHeight)
{
    juce::Component area;
    area.setSize (500, 186);
    ImageButtonLookAndFeel look (area);
    juce::ComboBox combo;

    // An area 186 high gives 20 for both fonts.
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (combo).getHeight(), 20.0f);
    EXPECT_FALSE (look.getPopupMenuFont().isBold());
    EXPECT_TRUE (VendrilLookAndFeel().getPopupMenuFont().isBold());
}
} // namespace

struct CaptionCase
{
    const char* name;
    bool toggled, enabled;
    bool orange, bright; // the caption's strongest pixel: orange or grey, and bright at all
};

void PrintTo (const CaptionCase& testCase, std::ostream* out) { *out << testCase.name; }

class ImageButtonCaptions : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P (ImageButtonCaptions, ShowTheNameAboveTheHalvedImageInTheStateColour)
{
    juce::Component area;
    ImageButtonLookAndFeel look (area);
    juce::ImageButton button ("rnd");
    button.setSize (60, 80);
    button.setToggleState (GetParam().toggled, juce::dontSendNotification);
    button.setEnabled (GetParam().enabled);
    auto picture = blank (40, 40);
    picture.clear (picture.getBounds(), juce::Colour (0xff0000ff));
    auto image = blank (60, 80);
    {
        juce::Graphics g (image);
        look.drawImageButton (g, &picture, 0, 0, 40, 40, juce::Colours::transparentBlack, 1.0f, button);
    }

    // The image, halved to 20 × 20: centred, its top at 80 − round (1.45 × 20) = 51.
    const auto blueness = [&] (int x, int y) { return image.getPixelAt (x, y).getBlue() > image.getPixelAt (x, y).getRed() + 15; };
    // The picture covers x 20 to 39 and y 51 to 70. The first two probes lie one pixel inside
    // opposite corners, the others two pixels to its left and three above it.
    EXPECT_TRUE (blueness (21, 52));
    EXPECT_TRUE (blueness (38, 69));
    EXPECT_FALSE (blueness (18, 60));
    EXPECT_FALSE (blueness (30, 48));

    // The caption lies in the band from y (80 − 6) / 11 + 3 ≈ 9.7, 20 high.
    juce::Colour brightest;
    int brightestY = 0;
    // Stops at row 49, above the picture's top, so its blue cannot win over the caption.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getBrightness() > brightest.getBrightness())
            {
                brightest = pixel;
                brightestY = y;
            }
    EXPECT_EQ (brightest.getBrightness() > 0.5f, GetParam().bright);
    if (GetParam().bright)
    {
        EXPECT_TRUE (brightestY >= 9 && brightestY < 31) << brightestY;
        // Grey has equal channels, so red leads blue by more than 100 only in an orange such as
        // 0xffff5c00, where it leads by 255.
        EXPECT_EQ (brightest.getRed() > brightest.getBlue() + 100, GetParam().orange) << brightest.toDisplayString (true);
    }
}

INSTANTIATE_TEST_SUITE_P (States, ImageButtonCaptions,
                          ::testing::Values (CaptionCase { "Off", false, true, false, true }, CaptionCase { "On", true, true, true, true },
                                             CaptionCase { "Disabled", false, false, false, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (TickBoxes, DrawAWhiteTickOnlyWhenTicked)
{
    VendrilLookAndFeel look;
    juce::ToggleButton button;
    // Only opaque pixels count: getPixelAt gives colours with the alpha divided out, so a faint
    // white edge would otherwise read as fully bright.
    const auto brightest = [&] (bool ticked) {
        auto image = blank (36, 36);
        {
            juce::Graphics g (image);
            look.drawTickBox (g, button, 0.0f, 0.0f, 36.0f, 36.0f, ticked, true, false, false);
        }
        float most = 0.0f;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 36; ++x)
                if (image.getPixelAt (x, y).getAlpha() == 255)
                    most = std::max (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };

    EXPECT_GT (brightest (true), 0.95f);
    EXPECT_LT (brightest (false), 0.2f);
}
