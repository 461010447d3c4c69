#include "gui/spoolview/tabs/SpoolviewTab.h"

#include "tests/gui/support/SpoolviewOnScreen.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace vendril::test;

constexpr int modeTabs = 10;
/** Half the angle between neighbouring mode tabs: where a tab's cell ends. */
constexpr float halfStep = juce::MathConstants<float>::pi / 32.0f;

/** The drawn ink of one tab's label: the pixels of the tab, painted alone, that are at least half
    covered and lie inside its ring segment clear of any outline a tab draws (2.5 px from the arcs,
    from the segment's radial edges and from the cell's, half way to the neighbours), with how far
    they reach from the circle's centre and from the tab's angle. */
struct LabelInk
{
    std::set<std::pair<int, int>> pixels; // in the loop view's coordinates
    float nearest = 1.0e6f, farthest = 0.0f;
    float mostAnticlockwise = 0.0f, mostClockwise = 0.0f; // radians from the tab's angle
};

LabelInk inkOfLabel (SpoolviewTab& tab)
{
    constexpr float clearOfOutline = 2.5f;
    const auto picture = tab.createComponentSnapshot (tab.getLocalBounds(), true, 1.0f);
    const auto centre = tab.getLocalBounds().toFloat().getCentre();
    const float outer = ((float) tab.getWidth() - 2.0f) / 2.0f;
    const float inner = TabGeometry::innerProportion * outer;

    LabelInk ink;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const juce::Point<float> point ((float) x + 0.5f, (float) y + 0.5f);
            const float radius = point.getDistanceFrom (centre);
            if (radius < inner + clearOfOutline || radius > outer - clearOfOutline)
                continue;
            const float offset = TabGeometry::angularOffset (tab.getAngle(), centre.getAngleToPoint (point));
            if ((TabGeometry::segmentWidth / 2.0f - std::abs (offset)) * radius < clearOfOutline
                || std::abs (halfStep - std::abs (offset)) * radius < clearOfOutline)
                continue;
            // The highlight's fill is a quarter opaque; the label's glyphs are opaque.
            if (picture.getPixelAt (x, y).getAlpha() < 0x80)
                continue;

            ink.pixels.insert ({ x + tab.getX(), y + tab.getY() });
            ink.nearest = juce::jmin (ink.nearest, radius);
            ink.farthest = juce::jmax (ink.farthest, radius);
            ink.mostAnticlockwise = juce::jmin (ink.mostAnticlockwise, offset);
            ink.mostClockwise = juce::jmax (ink.mostClockwise, offset);
        }
    return ink;
}

/** Main component widths to show the editor at: the editor's own constrainer makes 0 the
    smallest and a huge width the largest it allows on the display. */
struct EditorSizeCase
{
    const char* name;
    int requestedWidth;
    int expectedWidth; // 0: whatever the display allows
};

using vendril::test::caseName;
using vendril::test::operator<<;

class TabLabelsAtEditorSizes : public SpoolviewInProduct, public ::testing::WithParamInterface<EditorSizeCase>
{
};

// Each of the ten mode labels is drawn inside its own wedge of the ring (half way to each
// neighbour), so no two labels' ink meets, and big enough to read: its capitals at least 5 px
// tall. The tabs' click areas stay as they were.
TEST_P (TabLabelsAtEditorSizes, EachModeLabelIsDrawnReadablyInsideItsOwnWedge)
{
    const auto& c = GetParam();
    auto& editor = *product.getEditor();
    editor.setBoundsConstrained (editor.getBounds().withSize (c.requestedWidth, c.requestedWidth * 4 / 3));
    pumpPendingMessages (100);
    const int width = product.getMainComponent().getWidth();
    if (c.expectedWidth > 0)
        ASSERT_EQ (width, c.expectedWidth);
    else
        ASSERT_GT (width, 600) << "the display leaves room for a larger editor";
    keepScreenshot (screen().createComponentSnapshot (view().getBounds()), juce::String ("SpoolviewRingAt") + juce::String (width));

    juce::Array<LabelInk> inks;
    for (int i = 0; i < modeTabs; ++i)
    {
        auto& tab = *view().getTabs()[i];
        SCOPED_TRACE (tab.getLabel().toStdString());
        const auto ink = inkOfLabel (tab);

        EXPECT_GE (ink.pixels.size(), 40u);
        EXPECT_GT (ink.mostAnticlockwise, -halfStep);
        EXPECT_LT (ink.mostClockwise, halfStep);
        EXPECT_NEAR (ink.mostAnticlockwise + ink.mostClockwise, 0.0f, 0.01f) << "centred on the tab";
        EXPECT_GE (ink.farthest - ink.nearest, 5.0f) << "the capitals' height";
        inks.add (ink);
    }

    for (int i = 0; i + 1 < modeTabs; ++i)
        for (const auto& pixel : inks[i].pixels)
            EXPECT_EQ (inks[i + 1].pixels.count (pixel), 0u) << view().getTabs()[i]->getLabel() << " meets " << view().getTabs()[i + 1]->getLabel()
                                                             << " at " << pixel.first << "," << pixel.second;
}

INSTANTIATE_TEST_SUITE_P (Table, TabLabelsAtEditorSizes,
                          ::testing::Values (EditorSizeCase { "Smallest", 100, 444 }, EditorSizeCase { "Default", 525, 525 },
                                             EditorSizeCase { "Largest", 10000, 0 }),
                          caseName<EditorSizeCase>);
} // namespace
