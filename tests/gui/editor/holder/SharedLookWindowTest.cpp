#include "gui/editor/look/VendrilLookAndFeel.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::InProcessProduct;
using vendril::test::ScopedHome;

ScreensPlayerGUI::DialogServiceFactory scripted()
{
    return [] { return std::make_unique<vendril::test::ScriptedDialogService>(); };
}

// Each GUI holder makes the shared look JUCE's default before its main component; a second
// instance in the process finds the same one.
TEST (ScreensHolder, MakesTheSharedLookTheDefaultForEveryInstance)
{
    ScopedHome home;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    InProcessProduct first (scripted());
    auto* shared = VendrilLookAndFeel::getInstance();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ (&first.getMainComponent().getLookAndFeel(), shared);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    InProcessProduct second (scripted());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ (&second.getMainComponent().getLookAndFeel(), shared);
}
} // namespace
