#include "tests/gui/support/SpoolviewOffScreen.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace vendril::test;

/** The loop shown when a second loop view connects, and the snap mode it holds. */
struct ConnectCase
{
    const char* name;
    int editLoop;
    int snapMode;
    const char* shown;
};

using vendril::test::caseName;
using vendril::test::operator<<;

class ConnectingAView : public SpoolviewOffScreen, public ::testing::WithParamInterface<ConnectCase>
{
protected:
    /** Counts the notifications of every loop's snap modes (the loop's own and its per-slice
        ones) and of the trigger-sync snap mode. */
    void countSnapModeWrites()
    {
        for (int slot = 0; slot < engine().getNumLoops(); ++slot)
            for (auto* parameter : engine().getLoop (slot)->getControllable()->getParameters())
                if (parameter->getName().endsWith ("napMode"))
                    counters.push_back (std::make_unique<NotificationCounter> (*parameter));
        counters.push_back (std::make_unique<NotificationCounter> (engine().getMasterChain().getTriggerSync().getSnapModeParameter()));
    }

    int countedWrites() const
    {
        int writes = 0;
        for (const auto& counter : counters)
            writes += counter->count;
        return writes;
    }

    std::vector<std::unique_ptr<NotificationCounter>> counters;
};

// A view connected to an engine shows the edit loop's own snap mode at once, and writes no snap
// mode of any loop, nor the trigger sync's, while it connects.
TEST_P (ConnectingAView, ShowsTheEditLoopsSnapModeAndWritesNoSnapMode)
{
    const auto& c = GetParam();
    keyboard.selectSingleKey (c.editLoop);
    loopParameter (c.editLoop, "loopSnapMode").getValue()->setFromInt (c.snapMode);
    pumpPendingMessages (100);
    countSnapModeWrites();
    ASSERT_GT (counters.size(), (size_t) engine().getNumLoops());

    SpoolviewComponent second;
    holder.addAndMakeVisible (second);
    second.setSize (side, side);
    second.connect (*connector, engine());
    EXPECT_EQ (second.getActiveSnapModeParameter().getValue()->getAsString(), juce::String (c.shown));
    pumpPendingMessages (100);

    EXPECT_EQ (countedWrites(), 0);
    EXPECT_EQ (loopParameter (c.editLoop, "loopSnapMode").getValue()->getAsInt(), c.snapMode);
    EXPECT_EQ (second.getActiveSnapModeParameter().getValue()->getAsString(), juce::String (c.shown));
    EXPECT_EQ (second.getActiveSnapModeParameter().getChoices()->size(), loopParameter (c.editLoop, "loopSnapMode").getChoices()->size());
    connector->disconnectAll();
}

INSTANTIATE_TEST_SUITE_P (Loops, ConnectingAView,
                          ::testing::Values (ConnectCase { "FirstLoopAtOneEighth", 0, 8, "1/8" }, ConnectCase { "LaterLoopOff", 40, 1024, "Off" }),
                          caseName<ConnectCase>);
} // namespace
