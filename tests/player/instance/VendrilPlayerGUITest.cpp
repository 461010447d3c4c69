/*
 * Builds the plain holder with a given start-up width and checks the size of its main component,
 * the absent browser and Spoolview screens and the empty key menu, then destroys the holder to
 * show that the component lives on.
 */
#include "player/instance/VendrilPlayerGUI.h"
#include "player/settings/VendrilSettings.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
struct WidthCase
{
    // Height is four thirds of the width with the fraction dropped: 700 gives 933.33, so 933.
    int width, height;
};

class PlainGuiHolder : public testing::TestWithParam<WidthCase>
{
protected:
    vendril::test::ScopedHome home;
};

TEST_P (PlainGuiHolder, SizesTheMainComponentFromTheSettingAndLeavesItToItsOwner)
{
    const auto [width, height] = GetParam();
    auto settings = VendrilSettings::getInstance();
    auto& setting = *settings->getGuiWidthOnStartupParameter();
    const int before = setting.getValue()->getAsInt();
    setting.getValue()->setFromInt (width);

    auto holder = std::make_unique<PlainPlayerGUI>();
    juce::Component::SafePointer<juce::Component> main (holder->getMainComponent());
    // Put back before the first assertion, so a fatal failure cannot leave the changed width
    // behind.
    setting.getValue()->setFromInt (before);

    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getWidth(), width);
    EXPECT_EQ (main->getHeight(), height);
    EXPECT_EQ (holder->getBrowserScreen(), nullptr);
    EXPECT_EQ (holder->getSpoolviewScreen(), nullptr);
    juce::ApplicationCommandManager commands;
    EXPECT_EQ (holder->buildKeyContextMenu (commands).getNumItems(), 0);

    holder.reset();
    // A SafePointer turns null when its component is deleted, so this proves the holder left it
    // alone.
    ASSERT_NE (main, nullptr);
    std::unique_ptr<juce::Component> owned (main.getComponent());
    EXPECT_EQ (owned->getWidth(), width);
}

INSTANTIATE_TEST_SUITE_P (Table, PlainGuiHolder, testing::Values (WidthCase { 444, 592 }, WidthCase { 525, 700 }, WidthCase { 700, 933 }));
} // namespace
