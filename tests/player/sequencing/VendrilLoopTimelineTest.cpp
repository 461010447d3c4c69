/*
 * Checks how a loop timeline relates a position in the loop, from 0 to 1, to output samples. The
 * time per sample is the length ratio divided by the total length: samplesUntil divides a distance
 * in time by it, and advance adds it once for each sample. The timeline reads both parameters
 * anew, so the tests change them after constructing it. While the length is zero or the ratio
 * unusable, the time per sample is -1 and the current time stands still.
 */
#include "player/sequencing/VendrilLoopTimeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using hrbControllableHandle::FloatParamDefHandle;
using hrbControllableHandle::IntParamDefHandle;

// The rows of LoopTimelineStill use the ratio only and leave the other fields at zero.
struct TimelineCase
{
    int length;
    double ratio, now, eventTime;
    int samplesUntil;
};

class LoopTimeline : public ::testing::TestWithParam<TimelineCase>
{
protected:
    // A new timeline has a maximum of 1.0; tests that depend on that range must not use this
    // fixture.
    LoopTimeline() { currentTime().getMaximum()->setFromDouble (2.0); }

    hrbControllableAPI::Parameter& currentTime() { return *timeline->getCurrentTimeParameter(); }

    IntParamDefHandle totalLength { "totalLength" };
    FloatParamDefHandle ratio { "resamplingLengthRatio" };
    // The constructor takes the parameters of the two handles above, so they have to be declared,
    // and thereby initialised, first.
    juce::ReferenceCountedObjectPtr<VendrilLoopTimeline> timeline { new VendrilLoopTimeline (totalLength.getParameter(), ratio.getParameter()) };
};

TEST_P (LoopTimeline, CountsOutputSamplesToAnEventRoundingHalfUp)
{
    const auto& c = GetParam();
    totalLength.set (c.length);
    ratio.set (c.ratio);
    timeline->setCurrentTime (c.now);
    // The distance is divided by ratio / length: (0.5 - 0.25) * 88200 / 1.0 = 22050. At ratio 2.0
    // each output sample covers twice the loop time, which leaves 11025.
    EXPECT_EQ (timeline->samplesUntil (c.eventTime), c.samplesUntil);
}

// With a ratio of 1e-300 the distance is about 8.8e304 samples. Converting such a double to int is
// undefined in C++, so it must be limited before the conversion. An event at the current time
// gives 0, which differs from the -1 of an empty sample.
INSTANTIATE_TEST_SUITE_P (Table, LoopTimeline,
                          ::testing::Values (TimelineCase { 88200, 1.0, 0.25, 0.5, 22050 }, TimelineCase { 88200, 2.0, 0.25, 0.5, 11025 },
                                             TimelineCase { 0, 1.0, 0.25, 0.5, -1 },
                                             // 2.5 samples away: an exact half goes up despite the binary fraction.
                                             TimelineCase { 4, 1.0, 0.0, 0.625, 3 }, TimelineCase { 4, 1.0, 0.5, 0.5, 0 },
                                             // Distances beyond the int range stop at its end.
                                             TimelineCase { 88200, 1e-300, 0.0, 1.0, std::numeric_limits<int>::max() },
                                             TimelineCase { 88200, 1e-300, 1.0, 0.0, std::numeric_limits<int>::min() }));

// A suite of its own, so that the odd ratios run only through the standstill test and not through
// the counting test of the base class.
class LoopTimelineStill : public LoopTimeline
{
};

// Loop time runs forward only: at a ratio that is not a positive number no event is due (its
// distance would be turned round, behind the time yet due), and rendering leaves the time.
TEST_P (LoopTimelineStill, StandsStillWhileTheRatioIsNotAPositiveNumber)
{
    // The length is valid here, so the ratio alone is what stops the time.
    totalLength.set (88200);
    ratio.set (GetParam().ratio);
    timeline->setCurrentTime (0.25);
    EXPECT_EQ (timeline->getTimePerSample(), -1.0);
    // Times before, at and after the current 0.25: none of them may count as due.
    for (const double eventTime : { 0.0, 0.25, 0.5, 1.0 })
    {
        EXPECT_FALSE (timeline->isNotPast (eventTime)) << eventTime;
        EXPECT_EQ (timeline->samplesUntil (eventTime), -1) << eventTime;
    }
    timeline->advance (64);
    EXPECT_EQ (timeline->getCurrentTime(), 0.25);
}

// NaN compares false with everything, so a test for "ratio <= 0" would let it through, and
// positive infinity is greater than zero. Both need to be ruled out expressly.
INSTANTIATE_TEST_SUITE_P (Ratios, LoopTimelineStill,
                          ::testing::Values (TimelineCase { 0, 0.0, 0, 0, 0 }, TimelineCase { 0, -1.0, 0, 0, 0 },
                                             TimelineCase { 0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0 },
                                             TimelineCase { 0, std::numeric_limits<double>::infinity(), 0, 0, 0 },
                                             TimelineCase { 0, -std::numeric_limits<double>::infinity(), 0, 0, 0 }));

TEST_F (LoopTimeline, AdvancesByRatioOverLengthAndStandsStillOnAnEmptySample)
{
    totalLength.set (88200);
    ratio.set (1.5);
    timeline->setCurrentTime (0.25);
    timeline->advance (1000);
    // 1000 samples at ratio 1.5 move the time by 1500 / 88200, about 0.017 of the loop.
    EXPECT_DOUBLE_EQ (timeline->getCurrentTime(), 0.25 + 1000 * 1.5 / 88200);
    EXPECT_DOUBLE_EQ (timeline->getTimePerSample(), 1.5 / 88200);

    // The ratio stays at a valid 1.5, so this shows the effect of the empty sample alone. Dividing
    // by this length would make the step infinite.
    totalLength.set (0);
    const double before = timeline->getCurrentTime();
    timeline->advance (1000);
    EXPECT_EQ (timeline->getCurrentTime(), before);
    EXPECT_EQ (timeline->getTimePerSample(), -1.0);
}

TEST_F (LoopTimeline, AnEventLessThanOneSampleBehindIsStillDue)
{
    totalLength.set (88200);
    ratio.set (1.0);
    const double sample = 1.0 / 88200;
    timeline->setCurrentTime (0.5);

    // 0.4 of a sample behind still counts as due, a whole sample behind does not. Without this
    // margin an event falling between two samples could be missed.
    EXPECT_TRUE (timeline->isNotPast (0.5 - 0.4 * sample));
    EXPECT_FALSE (timeline->isNotPast (0.5 - sample));
    EXPECT_TRUE (timeline->isNotPast (0.75));
}

TEST (LoopTimelineRange, TimeRunsFromZeroToOne)
{
    // Made by hand, since the LoopTimeline fixture changes the maximum that is checked here.
    IntParamDefHandle totalLength { "totalLength" };
    FloatParamDefHandle ratio { "resamplingLengthRatio" };
    juce::ReferenceCountedObjectPtr<VendrilLoopTimeline> timeline { new VendrilLoopTimeline (totalLength.getParameter(), ratio.getParameter()) };
    EXPECT_EQ (timeline->getCurrentTimeParameter()->getMinimum()->getAsDouble(), 0.0);
    EXPECT_EQ (timeline->getCurrentTimeParameter()->getMaximum()->getAsDouble(), 1.0);
}
} // namespace
