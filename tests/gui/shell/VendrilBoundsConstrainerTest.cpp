/*
 * Checks how an editor's size is kept in range, first through the factory function, then through
 * the constrainer itself. The factory rows compare the size written back, the aspect ratio, the
 * minimum and the concrete type. The proposal rows pass a rectangle through checkBounds with a
 * stubbed display lookup, so the results don't depend on the machine's real screens.
 */
#include "gui/shell/VendrilBoundsConstrainer.h"

#include <gtest/gtest.h>

namespace
{
// There is no expected width: it should come back as the component's own.
struct StartCase
{
    const char* name;
    int width, height;
    bool titleBar, aspectConstrained;
    // A title bar adds 25 to the height, and the minimum follows the resulting ratio: 444 × 725 /
    // 525 = 613.1, so 613.
    int expectedHeight, minimumHeight;
};

// GoogleTest finds this through the argument's namespace; without it a failure would print the
// struct's raw bytes.
void PrintTo (const StartCase& testCase, std::ostream* out) { *out << testCase.name; }

class CreatedConstrainers : public ::testing::TestWithParam<StartCase>
{
};

TEST_P (CreatedConstrainers, TakeTheAspectFromTheComponentAndAMinimumWidthOf444)
{
    const auto& c = GetParam();
    juce::Component component;
    component.setSize (c.width, c.height);
    // No row expects zero, so the checks pass only if the call writes to both variables.
    int width = 0, height = 0;

    const auto constrainer = createBoundsConstrainer (width, height, c.titleBar, c.aspectConstrained, component, 40);

    EXPECT_EQ (width, c.width);
    EXPECT_EQ (height, c.expectedHeight);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), (double) c.width / c.expectedHeight);
    EXPECT_EQ (constrainer->getMinimumWidth(), 444);
    EXPECT_EQ (constrainer->getMinimumHeight(), c.minimumHeight);
    // The flag changes the type alone: the "Plain" row still expects the fixed ratio and the 444 ×
    // 592 minimum.
    EXPECT_EQ (dynamic_cast<VendrilBoundsConstrainer*> (constrainer.get()) != nullptr, c.aspectConstrained);
}

INSTANTIATE_TEST_SUITE_P (Sizes, CreatedConstrainers,
                          ::testing::Values (StartCase { "MainComponent", 525, 700, false, true, 700, 592 },
                                             StartCase { "WithTitleBar", 525, 700, true, true, 725, 613 },
                                             StartCase { "Plain", 525, 700, false, false, 700, 592 },
                                             StartCase { "StartedWider", 600, 800, false, true, 800, 592 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

/** One proposal to the constrainer of a 525 × 700 component with a margin of 40, the component's top
    on screen at screenY, under a display with the user area (none: no display). */
struct ProposalCase
{
    // Also the suffix of the test's name, so it must be unique in the table and hold no spaces or
    // punctuation.
    const char* name;
    std::optional<juce::Rectangle<int>> userArea;
    int screenY;
    juce::Rectangle<int> proposed;
    bool stretchingBottom, stretchingRight;
    juce::Rectangle<int> expected;
};

void PrintTo (const ProposalCase& testCase, std::ostream* out) { *out << testCase.name; }

class Proposals : public ::testing::TestWithParam<ProposalCase>
{
};

TEST_P (Proposals, EndAtTheMinimumTheDisplayAndTheAspect)
{
    const auto& c = GetParam();
    juce::Component component;
    // With no parent or window, the component's own position is its screen position.
    component.setBounds (100, c.screenY, 525, 700);
    const juce::Component* asked = nullptr;
    VendrilBoundsConstrainer constrainer (component, 40, [&] (const juce::Component& measured) {
        asked = &measured;
        return c.userArea;
    });
    constrainer.setFixedAspectRatio (0.75);
    // 444 / 0.75 = 592, so the minimum itself has the fixed ratio.
    constrainer.setMinimumSize (444, 592);

    auto bounds = c.proposed;
    // The limits are empty, so the screen's edge comes from the lookup. The flags run top, left,
    // bottom, right.
    constrainer.checkBounds (bounds, { 100, c.screenY, 525, 700 }, {}, false, false, c.stretchingBottom, c.stretchingRight);

    EXPECT_EQ (bounds, c.expected);
    // Still null if the lookup was never called.
    EXPECT_EQ (asked, &component);
}

const juce::Rectangle<int> single (0, 0, 1600, 1000), belowPanel (0, 32, 1600, 968), lowerMonitor (0, 1080, 1920, 1080);

// The height limit is the area's bottom minus screenY minus the margin, which a corner drag drops:
// 2160 - 1200 - 40 = 920, or 960. A positive limit beats the minimum (460 against 592), but 1000 -
// 990 - 40 = -30 leaves no room, so the minimum applies.
INSTANTIATE_TEST_SUITE_P (
    Table, Proposals,
    ::testing::Values (
        // no display: only the minimum and the aspect
        ProposalCase { "NoDisplayKeepsALargeProposal", std::nullopt, 50, { 10, 20, 900, 1500 }, false, false, { 10, 20, 1125, 1500 } },
        ProposalCase { "NoDisplayRaisesToTheMinimum", std::nullopt, 50, { 10, 20, 300, 400 }, false, false, { 10, 20, 444, 592 } },
        ProposalCase { "NegativeTopMovesToZero", std::nullopt, 50, { 10, -30, 600, 800 }, false, false, { 10, 0, 600, 800 } },
        // one display (JUCE rounds halves to even: 0.75 × 910 = 682.5 gives 682)
        ProposalCase { "FitsAsProposed", single, 50, { 100, 50, 600, 800 }, false, false, { 100, 50, 600, 800 } },
        ProposalCase { "KeepsTheMarginFree", single, 50, { 100, 50, 900, 1200 }, false, false, { 100, 50, 682, 910 } },
        ProposalCase { "CornerDragReachesTheBottom", single, 50, { 100, 50, 900, 1200 }, true, true, { 100, 50, 712, 950 } },
        ProposalCase { "BottomDragAloneKeepsTheMargin", single, 50, { 100, 50, 900, 1200 }, true, false, { 100, 50, 682, 910 } },
        ProposalCase { "ScreenLimitBeatsTheMinimum", single, 500, { 100, 500, 300, 400 }, false, false, { 100, 500, 345, 460 } },
        ProposalCase { "NoSpaceLeftGivesTheMinimum", single, 990, { 100, 990, 600, 800 }, false, false, { 100, 990, 444, 592 } },
        // a user area that does not start at the top of the desktop
        ProposalCase { "BelowATopPanel", belowPanel, 50, { 100, 50, 900, 1200 }, false, false, { 100, 50, 682, 910 } },
        ProposalCase { "OnALowerMonitor", lowerMonitor, 1200, { 100, 1200, 900, 1200 }, false, false, { 100, 1200, 690, 920 } },
        ProposalCase { "OnALowerMonitorCornerDrag", lowerMonitor, 1200, { 100, 1200, 900, 1200 }, true, true, { 100, 1200, 720, 960 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
