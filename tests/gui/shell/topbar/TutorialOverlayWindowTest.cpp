#include "gui/look/Palette.h"
#include "gui/shell/VendrilMainComponent.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** A main component on the desktop at the given width (height by its aspect) with the
    introduction shown. */
class TutorialOnScreen : public ::testing::TestWithParam<int>
{
protected:
    TutorialOnScreen()
    {
        main.setSize (GetParam(), GetParam() * VendrilMainComponent::baseHeight / VendrilMainComponent::baseWidth);
        main.setTopLeftPosition (10, 10);
        main.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        main.setVisible (true);
        numParts = main.getNumChildComponents();
        main.showTutorial (true);
    }

    TutorialOverlay* overlay() { return findDescendant<TutorialOverlay> (main); }

    /** The point as a fraction of the overlay's width (x, and y for the zones' heights). */
    juce::Point<int> at (double x, double yOfWidth) const
    {
        return { juce::roundToInt (x * main.getWidth()), juce::roundToInt (yOfWidth * main.getWidth()) };
    }

    juce::Image snapshot() { return main.createComponentSnapshot (main.getLocalBounds()); }

    ScriptedDialogService dialogs;
    VendrilMainComponent main { dialogs };
    int numParts = 0;
};

/** Whether two images have the same pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The overlay lies over everything. "Previous" on the first page shows the seventh, "next" on
// the seventh the first again, each page a picture of its own; the close zone removes and
// deletes the overlay.
TEST_P (TutorialOnScreen, PagesGoRoundAndTheCloseZoneRemovesTheOverlay)
{
    ASSERT_NE (overlay(), nullptr);
    EXPECT_EQ (main.getChildren().getLast(), overlay());
    EXPECT_EQ (overlay()->getBounds(), main.getLocalBounds());
    for (const auto corner : { juce::Point<int> (1, 1), juce::Point<int> (main.getWidth() - 2, main.getHeight() - 2) })
        EXPECT_EQ (main.getComponentAt (corner), overlay());

    const auto previous = at (0.77, 0.03), next = at (0.88, 0.03), close = at (0.9675, 0.03);
    const auto first = snapshot();
    clickThroughPeer (main, previous);
    EXPECT_EQ (overlay()->getPage(), 6);
    const auto seventh = snapshot();
    EXPECT_FALSE (samePixels (first, seventh));

    clickThroughPeer (main, next);
    EXPECT_EQ (overlay()->getPage(), 0);
    EXPECT_TRUE (samePixels (snapshot(), first));

    auto shown = first;
    for (int page = 1; page < TutorialOverlay::numPages; ++page)
    {
        clickThroughPeer (main, next);
        const auto now = snapshot();
        EXPECT_FALSE (samePixels (now, shown)) << page;
        shown = now;
    }
    EXPECT_TRUE (samePixels (shown, seventh));

    clickThroughPeer (main, { main.getWidth() / 2, main.getHeight() / 2 });
    EXPECT_TRUE (samePixels (snapshot(), seventh)) << "a click elsewhere does nothing";

    clickThroughPeer (main, close);
    EXPECT_FALSE (main.isTutorialShown());
    EXPECT_EQ (overlay(), nullptr);
    EXPECT_EQ (main.getNumChildComponents(), numParts);

    main.showTutorial (true);
    EXPECT_EQ (overlay()->getPage(), 0) << "a new overlay starts at the first page";
}

// Over the zones the pointer is a pointing hand, elsewhere the normal cursor.
TEST_P (TutorialOnScreen, ThePointerIsAHandOverTheZonesOnly)
{
    auto* peer = main.getPeer();
    auto time = juce::Time::currentTimeMillis();
    const auto cursorAt = [&] (juce::Point<int> p) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), {}, 0.0f, 0.0f, time += 20);
        return overlay()->getMouseCursor();
    };
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), normal (juce::MouseCursor::NormalCursor);

    EXPECT_EQ (cursorAt (at (0.77, 0.03)), hand);
    EXPECT_EQ (cursorAt (at (0.5, 0.03)), normal);
    EXPECT_EQ (cursorAt (at (0.88, 0.03)), hand);
    EXPECT_EQ (cursorAt (at (0.88, 0.2)), normal);
    EXPECT_EQ (cursorAt (at (0.9675, 0.03)), hand);
}

INSTANTIATE_TEST_SUITE_P (Widths, TutorialOnScreen, ::testing::Values (525, 1066),
                          [] (const auto& tested) { return std::to_string (tested.param); });

struct EdgeCase
{
    juce::Point<int> point;
    int pageAfter; // −1: the overlay is gone
};

// At the pages' own width of 1066 the zones are previous x 778 – 864, next 895 – 981, close
// 1002 – 1061, each y 1 – 61 (right and bottom edges outside); the pages draw their marks
// there, in the highlight colour.
TEST (TutorialZones, AtThePagesOwnSizeTheZonesHoldTheMarksAndEndAtTheirEdges)
{
    ScriptedDialogService dialogs;
    VendrilMainComponent main (dialogs);
    main.setSize (1066, 1422);
    main.showTutorial (true);
    auto* overlay = findDescendant<TutorialOverlay> (main);
    ASSERT_NE (overlay, nullptr);

    const auto page = overlay->createComponentSnapshot (overlay->getLocalBounds());
    for (const auto mark : { juce::Point<int> (821, 31), juce::Point<int> (938, 31), juce::Point<int> (1031, 31) })
        EXPECT_EQ (page.getPixelAt (mark.x, mark.y), Palette::highlightColour) << mark.toString();

    const EdgeCase edges[] = {
        { { 777, 30 }, 0 },
        { { 778, 1 }, 6 },
        { { 863, 60 }, 5 },
        { { 864, 30 }, 5 },
        { { 820, 0 }, 5 },
        { { 820, 61 }, 5 },
        { { 894, 30 }, 5 },
        { { 895, 1 }, 6 },
        { { 980, 60 }, 0 },
        { { 981, 30 }, 0 },
        { { 1001, 30 }, 0 },
        { { 1061, 30 }, 0 },
        { { 1060, 60 }, -1 },
    };
    const auto press = [&] (juce::Point<int> p) {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, overlay,
                                      overlay, now, p.toFloat(), now, 1, false);
        overlay->mouseDown (event);
    };
    for (const auto& edge : edges)
    {
        press (edge.point);
        if (edge.pageAfter < 0)
        {
            EXPECT_FALSE (main.isTutorialShown());
            EXPECT_EQ (findDescendant<TutorialOverlay> (main), nullptr);
            break;
        }
        EXPECT_EQ (overlay->getPage(), edge.pageAfter) << edge.point.toString();
    }
}
} // namespace
