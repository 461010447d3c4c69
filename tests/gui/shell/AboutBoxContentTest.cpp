/*
 * Pins the about box's version text, its size and the bounds of its 16 children, which are
 * addressed by index, so changing the order in which they are added breaks the test.
 */
#include "gui/shell/AboutBoxContent.h"

#include <gtest/gtest.h>

namespace
{
TEST (AboutBoxContent, ShowsTheVersionLineAndPlacesEachChildAtItsRow)
{
    EXPECT_EQ (getVersionString(), "2.6.6-x64");
    EXPECT_EQ (AboutBoxContent::getVersionLine(), "Version 2.6.6-x64 (build 16359)");

    AboutBoxContent about;
    EXPECT_EQ (about.getWidth(), 380);
    EXPECT_EQ (about.getHeight(), 480);
    ASSERT_EQ (about.getNumChildComponents(), 16);

    // Each entry is { y, height } in child order, not from top to bottom: child 0 lies at y 304,
    // child 1 at y 17.
    const int rows[16][2] = { { 304, 24 }, { 17, 24 }, { 41, 24 }, { 77, 24 }, { 101, 36 }, { 152, 24 }, { 176, 18 }, { 227, 24 }, { 251, 36 }, { 328, 20 }, { 189, 21 }, { 434, 20 }, { 368, 20 }, { 343, 21 }, { 383, 21 }, { 449, 20 } };
    // The failure message counts from 1, so "child 11" is index 10, the first of the links below.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (about.getChildComponent (i)->getBounds(), juce::Rectangle<int> (0, rows[i][0], 380, rows[i][1])) << "child " << i + 1;

    const auto text = [&] (int i) { return dynamic_cast<juce::Label*> (about.getChildComponent (i))->getText(); };
    EXPECT_EQ (text (0), "Technologies");
    EXPECT_EQ (text (1), "Vendril 2");
    EXPECT_EQ (text (2), "Version 2.6.6-x64 (build 16359)");

    for (const int link : { 10, 13, 14, 15 })
    {
        auto* button = dynamic_cast<juce::HyperlinkButton*> (about.getChildComponent (link));
        ASSERT_NE (button, nullptr) << link;
        EXPECT_EQ (button->getTooltip(), button->getURL().toString (true));
    }
}
} // namespace
