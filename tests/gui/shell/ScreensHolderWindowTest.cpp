#include "gui/look/VendrilLookAndFeel.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::InProcessProduct;
using vendril::test::ScopedHome;

ScreensPlayerGUI::DialogServiceFactory scriptedHolderDialogs()
{
    return [] { return std::make_unique<vendril::test::ScriptedDialogService>(); };
}

// Each GUI holder makes the shared look JUCE's default before its main component; a second
// instance in the process finds the same one.
TEST (ScreensHolder, MakesTheSharedLookTheDefaultForEveryInstance)
{
    ScopedHome home;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    InProcessProduct first (scriptedHolderDialogs());
    auto* shared = VendrilLookAndFeel::getInstance();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ (&first.getMainComponent().getLookAndFeel(), shared);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    InProcessProduct second (scriptedHolderDialogs());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ (&second.getMainComponent().getLookAndFeel(), shared);
}

class StartUpWidths : public ::testing::TestWithParam<std::pair<int, int>>
{
};

// The main component starts at the width of "guiWidthOnStartup" (one of its three choices) and the
// height of its own 525 × 700 aspect, rounded.
TEST_P (StartUpWidths, SizeTheMainComponentAtItsAspect)
{
    ScopedHome home;
    VendrilSettings::getInstance()->getGuiWidthOnStartupParameter()->getValue()->setFromInt (GetParam().first);

    InProcessProduct product (scriptedHolderDialogs());

    EXPECT_EQ (product.getMainComponent().getBounds(), juce::Rectangle<int> (0, 0, GetParam().first, GetParam().second));
}

INSTANTIATE_TEST_SUITE_P (Table, StartUpWidths,
                          ::testing::Values (std::pair { 444, 592 }, std::pair { 525, 700 }, std::pair { 700, 933 }),
                          [] (const auto& testCase) { return std::to_string (testCase.param.first); });
} // namespace
