#include "framework/audio/AudioEventFaultLog.h"
#include "framework/audio/AudioLimits.h"
#include "framework/audio/AudioSourceChain.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "tests/framework/support/AudioTestSources.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace hrbControllableAudio;
using vendril::test::CountingSource;

/** Sends its timeline to a fixed time whenever it performs, and counts its firings. */
class JumpingEvent final : public AbstractAudioEvent
{
public:
    JumpingEvent (double eventTime, double jumpTarget) : AbstractAudioEvent (1), target (jumpTarget) { setTime (eventTime); }

    void perform() override
    {
        ++firings;
        getTimeline().setCurrentTime (target);
    }

    juce::String describe() override { return "JumpingEvent"; }

    const double target;
    int firings = 0;
};

/** A timeline whose arithmetic broke: every event is due, yet behind the current time. */
class BrokenTimeline final : public SampleEventTimeline
{
public:
    int samplesUntil (double) const override { return -5; }
    bool isNotPast (double) const override { return true; }
};

/** A timeline whose time stands still, as a stopped transport's does. */
class StillTimeline final : public SampleEventTimeline
{
public:
    void advance (int) override {}
};

/** Counts its firings and does nothing else. */
class CountedEvent final : public AbstractAudioEvent
{
public:
    explicit CountedEvent (double eventTime) : AbstractAudioEvent (1) { setTime (eventTime); }

    void perform() override { ++firings; }

    juce::String describe() override { return "CountedEvent"; }

    int firings = 0;
};

/** A chain over a counting root, rendered in blocks of 64 samples, on the timeline given. */
class BoundedEvents : public ::testing::Test
{
protected:
    void build (AudioEventTimeline* timeline)
    {
        chain = new AudioSourceChain (*strategy, timeline);
        chain->setRootAudioSource (root, false);
        chain->prepareToPlay (blockSize, 44100.0);
    }

    void renderBlock() { chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize)); }

    static constexpr int blockSize = 64;
    CountingSource root;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

// Two events that send the time to each other would fire without end at one instant, each time
// anew since time moved. The block stops firing after eventsPerInstant of them, renders its
// samples and notes the drop; the message thread logs it.
TEST_F (BoundedEvents, EventsThatSendTheTimeToEachOtherEndTheirBlock)
{
    vendril::test::LogCapture log;
    build (nullptr);
    juce::ReferenceCountedObjectPtr<JumpingEvent> there (new JumpingEvent (10.0, 20.0)), back (new JumpingEvent (20.0, 10.0));
    chain->addEvent (*there);
    chain->addEvent (*back);
    const auto dropped = AudioEventFaultLog::getNumDropped();

    renderBlock();
    EXPECT_EQ (root.rendered, blockSize);
    EXPECT_EQ (there->firings + back->firings, limits::eventsPerInstant);
    EXPECT_EQ (AudioEventFaultLog::getNumDropped(), dropped + 1);

    // The time went on past both events: the next block plays without them.
    renderBlock();
    EXPECT_EQ (root.rendered, 2 * blockSize);
    EXPECT_EQ (there->firings + back->firings, limits::eventsPerInstant);

    AudioEventFaultLog::getInstance()->logPending();
    const auto lines = log.linesOf ("AudioEventQueue", "WARN ");
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("1 audio event(s) dropped")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("kept firing at one instant")) << lines[0];
}

// More events at one instant than the chain fires there, on a time that stands still: each block
// starts its count anew, but the instant is the same, so no event fires twice and no block grows
// the queue's list of fired events (an allocation on the rendering thread).
TEST_F (BoundedEvents, AFullInstantOnAStillTimeWaitsWithoutAllocating)
{
    build (new StillTimeline());
    std::vector<juce::ReferenceCountedObjectPtr<CountedEvent>> events;
    for (int i = 0; i < 2 * limits::eventsPerInstant; ++i)
        chain->addEvent (*events.emplace_back (new CountedEvent (0.0)));

    for (int block = 0; block < 3; ++block)
    {
        vendril::test::ScopedAllocationCount allocations;
        renderBlock();
        EXPECT_EQ (allocations.count(), 0u) << "block " << block;
    }

    int total = 0;
    for (const auto& event : events)
    {
        EXPECT_LE (event->firings, 1);
        total += event->firings;
    }
    EXPECT_EQ (total, limits::eventsPerInstant);
    EXPECT_EQ (root.rendered, 3 * blockSize);
}

// An event due but behind the time would be handed out again and again: it is skipped, and the
// block renders all of its samples.
TEST_F (BoundedEvents, AnEventDueBehindTheTimeIsDroppedNotFired)
{
    build (new BrokenTimeline());
    juce::ReferenceCountedObjectPtr<JumpingEvent> event (new JumpingEvent (10.0, 10.0));
    chain->addEvent (*event);
    const auto dropped = AudioEventFaultLog::getNumDropped();
    renderBlock();
    EXPECT_EQ (root.rendered, blockSize);
    EXPECT_EQ (event->firings, 0);
    EXPECT_GT (AudioEventFaultLog::getNumDropped(), dropped);
}

struct DistanceCase
{
    const char* what;
    double samples;
    int distance;
};

class SampleDistances : public ::testing::TestWithParam<DistanceCase>
{
};

TEST_P (SampleDistances, AreTruncatedTowardZeroWithinTheIntRange)
{
    EXPECT_EQ (AudioEventTimeline::toSampleDistance (GetParam().samples), GetParam().distance);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SampleDistances,
    ::testing::Values (DistanceCase { "positive", 2.9, 2 }, DistanceCase { "negative", -2.9, -2 },
                       DistanceCase { "huge", 1e300, std::numeric_limits<int>::max() },
                       DistanceCase { "hugeNegative", -1e300, std::numeric_limits<int>::min() },
                       DistanceCase { "infinite", std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max() },
                       DistanceCase { "notANumber", std::numeric_limits<double>::quiet_NaN(), 0 },
                       DistanceCase { "justPastTheRange", 2147483648.0, std::numeric_limits<int>::max() }),
    [] (const auto& testCase) { return std::string (testCase.param.what); });
} // namespace
