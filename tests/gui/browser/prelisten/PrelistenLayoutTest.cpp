/*
 * Checks where the prelisten area places its children at one fixed size, which font heights go
 * with that size, and how the rating stars are placed and painted. Components are built on their
 * own, without a window, and setSize alone brings about the layout that is compared. Children and
 * star sizes run as parameter tables, with a new component for every case.
 */
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/look/Palette.h"

#include <gtest/gtest.h>

namespace
{
struct PrelistenChild
{
    const char* name;
    // The area does not exist yet when the cases are registered, so a case carries a way to fetch
    // its child and not the child itself. The lambdas capture nothing and therefore convert to
    // this plain function pointer.
    juce::Component& (*get) (BrowserPrelistenArea&);
    juce::Rectangle<int> bounds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrelistenChild. A failing case is then listed by its name.
void PrintTo (const PrelistenChild& child, std::ostream* out) { *out << child.name; }

class PrelistenLayout : public ::testing::TestWithParam<PrelistenChild>
{
};

TEST_P (PrelistenLayout, At1250By180)
{
    BrowserPrelistenArea area;
    area.setSize (1250, 180);
    EXPECT_EQ (GetParam().get (area).getBounds(), GetParam().bounds);
}

// The transport buttons adjoin without gaps: 828 + 94 = 922, 922 + 94 = 1016 and 1016 + 94 = 1110,
// where the load button starts.
INSTANTIATE_TEST_SUITE_P (
    Children, PrelistenLayout,
    ::testing::Values (PrelistenChild { "name", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getNameLabel(); }, { 0, 9, 1250, 40 } },
                       PrelistenChild { "tags", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getTagEditor(); }, { 0, 61, 1250, 40 } },
                       PrelistenChild { "userbanks", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getUserbankToggle(); }, { 0, 114, 244, 63 } },
                       PrelistenChild { "stars", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getRatingStars(); }, { 257, 112, 312, 63 } },
                       PrelistenChild { "sync", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getSyncToggle(); }, { 634, 114, 182, 63 } },
                       PrelistenChild { "previous", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getPreviousButton(); }, { 828, 114, 94, 63 } },
                       PrelistenChild { "play", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getPlayButton(); }, { 922, 114, 94, 63 } },
                       PrelistenChild { "next", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getNextButton(); }, { 1016, 114, 94, 63 } },
                       PrelistenChild { "load", [] (BrowserPrelistenArea& a) -> juce::Component& { return a.getLoadButton(); }, { 1110, 114, 71, 63 } }));

TEST (PrelistenArea, FontsFollowTheNameLine)
{
    BrowserPrelistenArea area;
    area.setSize (1250, 180);
    // Both lines are 40 pixels high at this size, and 36 is nine tenths of that.
    EXPECT_FLOAT_EQ (area.getNameLabel().getFont().getHeight(), 36.0f);
    EXPECT_FLOAT_EQ (area.getTagEditor().getFont().getHeight(), 36.0f);
}

TEST (PrelistenArea, WithoutAKeyboardNothingCanBeLoaded)
{
    BrowserPrelistenArea area;
    // The area has no parent component here, so there is no keyboard around it to be found.
    EXPECT_EQ (area.findKeyboard(), nullptr);
    EXPECT_FALSE (area.getLoadButton().isEnabled());
}

struct StarsCase
{
    int width, height;
};

class StarPlaces : public ::testing::TestWithParam<StarsCase>
{
};

TEST_P (StarPlaces, LeaveAFifthOfTheHeightAround)
{
    RatingStars stars;
    const auto [w, h] = GetParam();
    stars.setSize (w, h);
    // A rating shown later keeps the places.
    stars.setRating (3);
    // Integer division throughout: 312 by 63 gives c = 12, so star 1 lies at x = 12 + 62 = 74 and
    // is 38 wide and 39 high. Multiplying by i before dividing spreads the remainder over the
    // stars: star 4 starts at 12 + 249, not 12 + 248.
    const auto c = h / 5;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (stars.getStar (i).getBounds(), juce::Rectangle<int> (c + i * w / 5, c, w / 5 - 2 * c, h - 2 * c)) << i;
}

INSTANTIATE_TEST_SUITE_P (Sizes, StarPlaces, ::testing::Values (StarsCase { 312, 63 }, StarsCase { 160, 31 }, StarsCase { 101, 24 }));

TEST (RatingStars, ShowTheRatingAsFilledStars)
{
    RatingStars stars;
    stars.setSize (312, 63);
    // Before a rating is set the value is -1, which keeps "none yet" apart from a rating of 0.
    EXPECT_EQ (stars.getRating(), -1);
    stars.setRating (2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (stars.getStar (i).getToggleState(), i < 2) << i;

    // A filled star is drawn in the orange, an empty one only outlined: the middle of the star
    // tells them apart.
    const auto shot = stars.createComponentSnapshot (stars.getLocalBounds());
    // The snapshot covers the local bounds at scale 1, so a star's bounds in its parent are also
    // pixel positions in the image. Stars 1 and 2 are probed because a rating of 2 puts the border
    // between filled and empty there.
    const auto middleOf = [&] (int i) { return shot.getPixelAt (stars.getStar (i).getBounds().getCentreX(), stars.getStar (i).getBounds().getCentreY()); };
    EXPECT_GT (middleOf (1).getRed(), 60);
    EXPECT_EQ (middleOf (2).getAlpha(), 0);
}
} // namespace
