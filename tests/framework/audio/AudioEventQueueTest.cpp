/*
 * Checks at which sample, in which order and how often the events of a chain fire. Each event
 * writes its tag and time to a shared journal when it runs, and the tests compare that journal
 * after rendering blocks of 64 samples. Rendering also moves the timeline on, so the number of
 * blocks rendered so far decides which events are due. Some tests work on the queue directly, to
 * check who owns an event, how events are exchanged and how a queue behaves without a chain.
 */
#include "framework/audio/AudioSourceChain.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "tests/framework/support/AudioTestSources.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace hrbControllableAudio;
using vendril::test::CountingSource;
using vendril::test::RecordingEvent;
using Firing = RecordingEvent::Firing;

/** A chain over a counting root with a sample timeline, rendered in blocks of 64 samples. */
class EventTiming : public ::testing::Test
{
protected:
    EventTiming()
    {
        // Firings are recorded during rendering; the reserved room keeps the first 64 of them from
        // reallocating the journal.
        journal.reserve (64);
        chain->setRootAudioSource (root, false);
        chain->prepareToPlay (blockSize, 44100.0);
    }

    // The returned reference does not keep the event alive; it relies on the queue holding the
    // event.
    RecordingEvent& add (int tag, int priority, double time, double step = 0.0)
    {
        auto* event = new RecordingEvent (tag, priority, time, journal, step);
        chain->addEvent (*event);
        return *event;
    }

    void renderBlock()
    {
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
    }

    std::vector<int> tags() const
    {
        std::vector<int> result;

        for (const auto& firing : journal)
            result.push_back (firing.tag);

        return result;
    }

    static constexpr int blockSize = 64;
    // Declared before the chain, so it is destroyed after it: the events in the chain write to
    // this vector by reference.
    std::vector<Firing> journal;
    CountingSource root;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain { new AudioSourceChain (*strategy, nullptr) };
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

// The events are added out of order on purpose. In the first block, 0.0 comes first, then the two
// at 10.0 with priority 3 ahead of priority 2, then 63.0. Time 64.0 is already the first sample of
// the second block.
TEST_F (EventTiming, EventsFireAtTheirSampleInTimeThenPriorityOrderOncePerInstant)
{
    add (1, 0, 63.0);
    add (2, 2, 10.0);
    add (3, 3, 10.0);
    add (4, 1, 0.0);
    add (5, 0, 64.0);
    add (6, 0, 100.5);

    renderBlock();
    EXPECT_EQ (tags(), (std::vector<int> { 4, 3, 2, 1 }));
    EXPECT_EQ (journal[0].time, 0.0) << "an event at the first sample fires before anything renders";
    EXPECT_EQ (journal[1].time, 10.0);
    EXPECT_EQ (journal[3].time, 63.0) << "an event at the last sample fires after the 63 before it";
    // The root counts its samples from one, so the value 64 at index 63 shows that splitting the
    // block around events neither skips nor repeats a sample.
    EXPECT_EQ (buffer.getSample (0, 63), 64.0f);

    renderBlock();
    ASSERT_EQ (journal.size(), 6u);
    EXPECT_EQ (journal[4].tag, 5);
    EXPECT_EQ (journal[4].time, 64.0) << "one block ahead fires at the start of the next block";
    EXPECT_EQ (journal[5].tag, 6);
    EXPECT_EQ (journal[5].time, 100.0) << "a fractional time fires on the sample it falls in";

    renderBlock();
    EXPECT_EQ (journal.size(), 6u) << "nothing fires twice";
}

TEST_F (EventTiming, TheTimelineRewoundMakesEventsFireAgain)
{
    add (1, 0, 5.0);
    renderBlock();
    // Only the timeline goes back. The event at 5.0 is still in the queue after firing, so it
    // becomes due a second time.
    chain->getEventQueue()->getTimeline().setCurrentTime (0.0);
    renderBlock();
    EXPECT_EQ (tags(), (std::vector<int> { 1, 1 }));
}

TEST_F (EventTiming, AnEventAtTheCurrentTimeFiresOnceUntilTimeMoves)
{
    renderBlock();
    // One block has been rendered, so the current time is 64, exactly the time of this event.
    add (1, 0, blockSize);

    // Starts at a value that cannot mean a position in the block, so the 0 expected below must
    // come from the call.
    int offset = -1;
    auto* due = chain->getEventQueue()->nextDueEvent (offset);
    ASSERT_NE (due, nullptr);
    EXPECT_EQ (offset, 0);
    due->run (&root);
    // nextDueEvent hands out the event with a reference that the caller has to give back.
    due->decReferenceCount();

    // Time has not moved, so the same event is not offered again; with nothing due, the offset is
    // set to -1.
    EXPECT_EQ (chain->getEventQueue()->nextDueEvent (offset), nullptr);
    EXPECT_EQ (offset, -1);
    renderBlock();
    EXPECT_EQ (journal.size(), 1u);
}

TEST_F (EventTiming, ADisabledEventDoesNotHoldBackTheOthers)
{
    // It shares its time with event 2 and has the higher priority, so it stands first in line; the
    // queue has to step over it, not wait for it.
    add (1, 3, 8.0).setEnabled (false);
    add (2, 2, 8.0);
    add (3, 0, 20.0);
    renderBlock();
    EXPECT_EQ (tags(), (std::vector<int> { 2, 3 }));
}

TEST_F (EventTiming, RemovingAnAbsentEventChangesNothing)
{
    auto& kept = add (1, 0, 8.0);
    juce::ReferenceCountedObjectPtr<RecordingEvent> stranger (new RecordingEvent (2, 0, 4.0, journal));
    AudioEventQueue other;
    other.addEvent (*stranger);

    chain->getEventQueue()->removeEvent (*stranger);

    EXPECT_EQ (chain->getEventQueue()->size(), 1);
    EXPECT_EQ (chain->getEventQueue()->getEvent (0), &kept);
    EXPECT_EQ (stranger->getQueue(), &other) << "an event of another queue stays with it";
}

TEST_F (EventTiming, ReplacingEventsRemovesAndAddsThemInOneSortedExchange)
{
    auto& kept = add (1, 0, 63.0);
    auto& replaced = add (2, 0, 5.0);
    juce::ReferenceCountedObjectPtr<RecordingEvent> stranger (new RecordingEvent (3, 0, 4.0, journal));
    AudioEventQueue other;
    other.addEvent (*stranger);
    juce::ReferenceCountedObjectPtr<RecordingEvent> late (new RecordingEvent (4, 0, 30.0, journal)), early (new RecordingEvent (5, 1, 0.0, journal)),
        tied (new RecordingEvent (6, 2, 30.0, journal));

    auto& queue = *chain->getEventQueue();
    // The first list is removed, the second added. The added events are neither sorted nor free of
    // ties: 30.0, 0.0 and 30.0 again, where priority 2 puts tag 6 ahead of tag 4.
    queue.replaceEvents ({ &replaced, stranger.get() }, { late.get(), early.get(), tied.get() });

    EXPECT_EQ (replaced.getQueue(), nullptr);
    EXPECT_EQ (stranger->getQueue(), &other) << "an event of another queue stays with it";
    EXPECT_EQ (late->getQueue(), &queue);
    renderBlock();
    EXPECT_EQ (tags(), (std::vector<int> { 5, 6, 4, 1 })) << "by time, then priority; the removed event never fires";
    // Events that have fired stay in the queue, so its four events still stand in order and the
    // one at 63.0 has index 3.
    EXPECT_EQ (&kept, queue.getEvent (3));
}

/** Adds an event from another thread while the block renders. */
class AddingDuringRender : public juce::AudioSource
{
public:
    explicit AddingDuringRender (std::function<void()> addEvent) : add (std::move (addEvent)) {}
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        info.clearActiveBufferRegion();

        // Joining makes sure the event is in the queue before this call returns. It also means
        // that a chain holding the queue's lock while it renders would hang here. Only the first
        // call adds, since one block can reach this stage in several pieces.
        if (std::exchange (first, false))
            std::thread (add).join();
    }

private:
    std::function<void()> add;
    bool first = true;
};

TEST_F (EventTiming, AnEventAddedFromAnotherThreadDuringABlockFiresInThatBlock)
{
    // Splits the block at sample 10, so the piece before it is rendered first; during that piece
    // the event at 40.0 is added, still ahead of the current time.
    add (1, 0, 10.0);
    AddingDuringRender adding ([&] { add (2, 0, 40.0); });
    chain->appendAudioSource (adding, false);

    renderBlock();
    ASSERT_EQ (journal.size(), 2u);
    EXPECT_EQ (journal[1].tag, 2);
    EXPECT_EQ (journal[1].time, 40.0);
}

TEST (AudioEventQueue, WithoutATimelineCountsSamplesFromZero)
{
    AudioEventQueue queue;
    EXPECT_EQ (queue.getTimeline().getCurrentTime(), 0.0);
    EXPECT_EQ (queue.getTimeline().getTimePerSample(), 1.0);
    queue.getTimeline().advance (12);
    EXPECT_EQ (queue.getTimeline().getCurrentTime(), 12.0);
    // From 12 to 20.9 are 8.9 samples, rounded down to 8, which puts a fractional time on the
    // sample it falls in.
    EXPECT_EQ (queue.getTimeline().samplesUntil (20.9), 8);
    // Comparisons with NaN are false, so such a time counts as past.
    EXPECT_FALSE (queue.getTimeline().isNotPast (std::numeric_limits<double>::quiet_NaN()));
}
} // namespace
