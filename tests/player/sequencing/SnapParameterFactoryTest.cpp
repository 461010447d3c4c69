/*
 * Checks the pairs of a snap mode and a list of snap times that createSnapPair returns. Two
 * helpers flatten the parameters' arrays into plain vectors, so that a whole grid is compared in
 * one step. The tests write to the mode's value and then read the times, with no call in between:
 * the times follow the mode by themselves.
 */
#include "player/sequencing/SnapParameterFactory.h"

#include "tests/framework/support/RecordingListener.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
std::vector<double> timesOf (hrbControllableAPI::Parameter& times)
{
    std::vector<double> result;

    for (auto* entry : times.getValueList()->getArray())
        result.push_back (entry->getAsDouble());

    return result;
}

std::vector<int> choicesOf (hrbControllableAPI::Parameter& mode)
{
    std::vector<int> result;

    for (auto* entry : mode.getChoices()->getArray())
        result.push_back (entry->getAsInt());

    return result;
}

TEST (SnapParameterFactory, OnlyTheLoopSnapModeOffersSnappingOff)
{
    SnapParameterFactory factory;
    // The factory is given nothing but the names, so it is by them that it tells the loop pair
    // from the slice pair.
    const auto loop = factory.createSnapPair ("loopSnapTimes", "loopSnapMode");
    const auto slices = factory.createSnapPair ("gain.snapTimes", "gain.snapMode");
    const std::vector<int> twelve { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
    auto thirteen = twelve;
    // 1024 is the value that the snap-mode converter shows as "Off".
    thirteen.push_back (1024);

    EXPECT_EQ (choicesOf (*loop.mode), thirteen);
    EXPECT_EQ (choicesOf (*slices.mode), twelve);
    EXPECT_EQ (loop.mode->getValue()->getAsString(), "1/16") << "shown through the snap-mode converter";
    EXPECT_EQ (loop.times->getName(), "loopSnapTimes");
    EXPECT_EQ (slices.mode->getName(), "gain.snapMode");
}

TEST (SnapParameterFactory, StartsAtSixteenAndRewritesTheGridOnceForEachModeChange)
{
    SnapParameterFactory factory;
    const auto pair = factory.createSnapPair ("gain.snapTimes", "gain.snapMode");
    EXPECT_EQ (pair.mode->getValue()->getAsInt(), 16);
    EXPECT_EQ (pair.mode->getDefaultValue()->getAsInt(), 16);

    std::vector<double> sixteen;

    // Both ends belong to the grid, so mode 16 gives 17 times, from 0/16 to 16/16.
    for (int j = 0; j <= 16; ++j)
        sixteen.push_back (j / 16.0);

    EXPECT_EQ (timesOf (*pair.times), sixteen);

    vendril::test::RecordingListener listener;
    pair.times->addListener (&listener, true);
    pair.mode->getValue()->setFromInt (3);
    EXPECT_EQ (timesOf (*pair.times), (std::vector<double> { 0.0, 1.0 / 3, 2.0 / 3, 1.0 }));
    // One call for the whole list of four times, not one for each entry.
    EXPECT_EQ (listener.count(), 1);

    pair.mode->getValue()->setFromString ("1/4");
    EXPECT_EQ (timesOf (*pair.times), (std::vector<double> { 0.0, 0.25, 0.5, 0.75, 1.0 }));
    EXPECT_EQ (listener.count(), 2);
    // The listener lives on the stack, so it has to be taken off before the test returns.
    pair.times->removeListener (&listener, true);
}

// Modes below one and modes beyond the largest choice (a restored 100,000 or 2^31 - 1 would make
// a list of that many entries) leave the times as they are.
TEST (SnapParameterFactory, AModeOutsideItsChoicesLeavesTheTimesAsTheyAre)
{
    SnapParameterFactory factory;
    const auto pair = factory.createSnapPair ("gain.snapTimes", "gain.snapMode");
    pair.mode->getValue()->setFromInt (4);
    // Mode 4 gives five times, unlike the seventeen at the start, so a fall back to the default
    // grid would be noticed.
    const auto before = timesOf (*pair.times);

    // 65 is the first value above the largest grid choice, 64, and 0 the first below the smallest,
    // 1.
    for (int mode : { 0, -3, 65, 100000, std::numeric_limits<int>::max() })
    {
        pair.mode->getValue()->setFromInt (mode);
        EXPECT_EQ (timesOf (*pair.times), before) << mode;
    }
}
} // namespace
