/*
 * Tests the progress bar of the sample preparation queue: first the rule that holds back its
 * backward moves, then its visibility and painting while connected to a player instance. The bar
 * reads the time through a function given at construction, so the tests set the clock by hand and
 * need not sleep.
 */
#include "gui/keys/JobQueueProgressBar.h"

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

struct ProgressStep
{
    int value, maximum;
    juce::uint32 now;
    float shown;
    const char* why;
};

TEST (JobQueueProgress, TheBarMovesBackOnlyOnceASecondOrToEmpty)
{
    juce::uint32 now = 0;
    JobQueueProgressBar bar ([&now] { return now; });

    // The steps share one bar, so their order matters. The hold counts from the last change shown:
    // 3000 - 2000 is not more than 1000, 3001 - 2000 is. The calls held back at 2500 and 3000 do
    // not restart it. Falling to zero skips the hold, here only 98 after the last change.
    const ProgressStep steps[] = {
        { 50, 100, 2000, 0.5f, "forwards at once" },
        { 30, 100, 2500, 0.5f, "not back within a second" },
        { 40, 200, 3000, 0.5f, "not back at the second itself" },
        { 30, 100, 3001, 0.3f, "back after more than a second" },
        { 60, 100, 3002, 0.6f, "forwards again at once" },
        { 0, 100, 3100, 0.0f, "back to empty at once" },
        { 100, 100, 3200, 1.0f, "full" },
    };
    for (const auto& step : steps)
    {
        now = step.now;
        EXPECT_FLOAT_EQ (bar.updateShownFraction (step.value, step.maximum), step.shown) << step.why;
    }
}

TEST (JobQueueProgress, ShowsWhileTheQueueHasWorkAndPaintsTheShownPart)
{
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPlayerInstance::Ptr instance (new VendrilPlayerInstance (nullptr, [] { return std::make_unique<EmptySampleLibrary>(); }));
    MainComponentRelease mainComponentRelease (*instance);
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector> connector (
        new hrbControllableToolbox::ControllableComponentConnector());
    juce::uint32 now = 5000;
    JobQueueProgressBar bar ([&now] { return now; });
    bar.setSize (100, 4);

    bar.connect (*connector, *instance);
    pumpPendingMessages();
    EXPECT_FALSE (bar.isVisible()) << "an idle queue";

    auto& progress = instance->getEngine().getSampleManager().getPreparationThread().getProgressParameter();
    progress.getMaximum()->setFromInt (200);
    progress.getValue()->setFromInt (50);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar.isVisible(); }));

    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    // 50 of 200 is 0.25, so pixels 0 to 24 of the 100 are filled and 25 is the first empty one.
    EXPECT_EQ (image.getPixelAt (24, 2).toString(), "ffff5c00");
    EXPECT_EQ (image.getPixelAt (25, 2).toString(), "ff000000");

    // A value that reaches the maximum means no work is left, which hides the bar.
    progress.getValue()->setFromInt (200);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! bar.isVisible(); }));

    connector->disconnectAll();
    // 10 of 200 would count as work and show a connected bar. Pumping gives a leftover
    // notification the chance to arrive.
    progress.getValue()->setFromInt (10);
    pumpPendingMessages();
    EXPECT_FALSE (bar.isVisible()) << "no longer follows once disconnected";
}
} // namespace
