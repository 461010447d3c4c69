/*
 * Drives a chain that remembers its latest output in a ring and can play it again. The source is a
 * ramp, so each rendered sample can be turned back into the position it came from, and a replay
 * shows up as positions that repeat. RingRig prepares the chain and does that translation; the
 * table tests then rewind or restart it and compare runs of positions, together with the number of
 * samples the signal had to render. Further tests cover mono blocks, allocations while playing and
 * rings that cannot be allocated.
 */
#include "player/sources/chains/MemorizingAudioChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/ThreeStageChain.h"
#include "tests/player/support/CrossfadeTestSources.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using hrbControllableAudio::MemorizingAudioChain;
using vendril::test::PositionSignal;

/** Records the pre-rolls it is asked for. */
class PrerollRecordingChain final : public MemorizingAudioChain
{
public:
    using MemorizingAudioChain::MemorizingAudioChain;

    // One entry for each request, in order, so a test sees the number of requests as well as their
    // lengths.
    std::vector<int> prerolls;

protected:
    // Takes the place of the inherited pre-roll and renders nothing, which is why the positions
    // after a restart carry on without a gap.
    void preroll (int n) override { prerolls.push_back (n); }
};

/** A memorizing chain over a ramp, so that every output sample tells the position it came from:
    channel 0 holds position + 1 and channel 1 its negative. */
struct RingRig
{
    // The strategy is declared before the chain because this initialiser uses it. The rings are
    // made by prepareToPlay, so it has to run before a test asks for the capacity.
    explicit RingRig (int memorySize) : chain (new PrerollRecordingChain (*strategy, memorySize))
    {
        chain->setRootAudioSource (*signal, true);
        chain->prepareToPlay (512, 44100.0);
    }

    /** Renders count samples in blocks of blockSize and returns the positions they came from. */
    std::vector<int> render (int count, int blockSize = 512)
    {
        std::vector<int> positions;
        juce::AudioBuffer<float> block (2, blockSize);

        for (int done = 0; done < count; done += blockSize)
        {
            // The last block is cut to what is left: 1900 samples in blocks of 700 end with one of
            // 500.
            const int length = juce::jmin (blockSize, count - done);
            chain->getNextAudioBlock ({ &block, 0, length });

            for (int i = 0; i < length; ++i)
            {
                EXPECT_EQ (block.getSample (1, i), -block.getSample (0, i)) << "channels kept together";
                // Undoes the + 1 of the ramp. Whole numbers of this size are exact in a float, so
                // the cast loses nothing.
                positions.push_back (static_cast<int> (block.getSample (0, i)) - 1);
            }
        }

        return positions;
    }

    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    PositionSignal* signal = new PositionSignal (PositionSignal::ramp);
    juce::ReferenceCountedObjectPtr<PrerollRecordingChain> chain;
};

/** count consecutive positions from first. */
std::vector<int> run (int first, int count)
{
    std::vector<int> positions (static_cast<size_t> (count));

    for (int i = 0; i < count; ++i)
        positions[static_cast<size_t> (i)] = first + i;

    return positions;
}

struct RewindCase
{
    const char* name;
    // The size asked for; capacity below is what the chain makes of it. The table expects the next
    // power of two, 32768 for 27648 and 1024 for 1000, while 1 and 0 stay as they are.
    int memorySize;
    int renderedBefore;
    // Applied one after another with nothing rendered in between, so they add up or are refused.
    std::vector<int> rewinds;
    int capacity;
    int replayFrom; // the position the replay starts at
    int replayLength; // 0: nothing replayed

    friend void PrintTo (const RewindCase& c, std::ostream* os) { *os << c.name; }
};

class Rewinds : public ::testing::TestWithParam<RewindCase>
{
};

TEST_P (Rewinds, ReplayTheLastSamplesButNeverMoreThanIsMemorised)
{
    const auto& c = GetParam();
    RingRig rig (c.memorySize);
    EXPECT_EQ (rig.chain->getCapacity(), c.capacity);

    rig.render (c.renderedBefore);

    // A rewind that does not fit is refused as a whole, not shortened: after 5000 samples a second
    // rewind of 3000 would need 6000, so only the first one counts and the replay starts at 2000.
    for (const int n : c.rewinds)
        rig.chain->rewind (n);

    // Blocks of 700: a replay of 1000 fills one block and starts the next, whose rest is new.
    const int fresh = 900;
    // With a length of 0 this is empty, and the expected output is just the new audio that follows
    // renderedBefore.
    auto expected = run (c.replayFrom, c.replayLength);
    const auto after = run (c.renderedBefore, fresh);
    expected.insert (expected.end(), after.begin(), after.end());
    EXPECT_EQ (rig.render (c.replayLength + fresh, 700), expected);

    EXPECT_EQ (rig.chain->getMemorised(), juce::jmin (c.capacity, c.renderedBefore + fresh)) << "replayed samples are not memorised again";
    EXPECT_EQ (rig.signal->rendered, c.renderedBefore + fresh) << "a replay renders nothing";
}

// In the ring of 1024, position 2000 falls on index 976 and 2999 on index 951 when counted modulo
// the capacity, so that replay wraps. Rewinding by the full 1024 replays nothing, so the furthest
// rewind is less than the capacity; a ring of one therefore has nothing to give.
INSTANTIATE_TEST_SUITE_P (
    Memory, Rewinds,
    ::testing::Values (
        RewindCase { "Rewind1000After5000", 27648, 5000, { 1000 }, 32768, 4000, 1000 },
        RewindCase { "Rewind1000With600Memorised", 27648, 600, { 1000 }, 32768, 0, 0 },
        RewindCase { "SecondRewindOf3000After5000", 27648, 5000, { 3000, 3000 }, 32768, 2000, 3000 },
        RewindCase { "TwoRewindsWithinTheMemoryAddUp", 27648, 5000, { 1000, 1500 }, 32768, 2500, 2500 },
        RewindCase { "ReplayAcrossTheRingsEnd", 1000, 3000, { 1000 }, 1024, 2000, 1000 },
        RewindCase { "RewindByTheCapacity", 1000, 3000, { 1024 }, 1024, 0, 0 },
        RewindCase { "RingOfOneNeverHoldsAWaitingSample", 1, 100, { 1 }, 1, 0, 0 },
        RewindCase { "NoMemory", 0, 600, { 100 }, 0, 0, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct RestartCase
{
    const char* name;
    int renderedBefore;
    int requested;
    int expectedPreroll;

    friend void PrintTo (const RestartCase& c, std::ostream* os) { *os << c.name; }
};

class Restarts : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P (Restarts, DropTheMemoryAndPreRollAtMostWhatWasMemorised)
{
    const auto& c = GetParam();
    RingRig rig (27648);
    rig.render (c.renderedBefore);
    // Leaves a replay pending when the restart comes. It does not lower the amount that counts as
    // memorised: after 600 samples the pre-roll is still 600.
    rig.chain->rewind (300);

    rig.chain->restartWithPreroll (c.requested);

    // Exactly one request, for the smaller of what was asked and what was memorised; after 40000
    // samples that is the capacity, 32768.
    EXPECT_EQ (rig.chain->prerolls, std::vector<int> { c.expectedPreroll });
    EXPECT_EQ (rig.chain->getMemorised(), 0);
    EXPECT_EQ (rig.render (100), run (c.renderedBefore, 100)) << "the pending replay is dropped";

    // One more than the 100 samples rendered since the restart, so it must be refused and the
    // output goes on with new audio.
    rig.chain->rewind (101);
    EXPECT_EQ (rig.render (10), run (c.renderedBefore + 100, 10)) << "only what was rendered since the restart can be replayed";
}

INSTANTIATE_TEST_SUITE_P (Memory, Restarts,
                          ::testing::Values (RestartCase { "LessMemorisedThanAsked", 600, 1000, 600 },
                                             RestartCase { "MoreMemorisedThanAsked", 5000, 1000, 1000 },
                                             RestartCase { "MemoryFull", 40000, 40000, 32768 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (MemorizingMono, AOneChannelBlockReplaysAndMemorisesOnlyItsChannel)
{
    RingRig rig (1024);
    juce::AudioBuffer<float> mono (1, 400);
    rig.chain->getNextAudioBlock ({ &mono, 0, 400 });
    rig.chain->rewind (100);
    rig.chain->getNextAudioBlock ({ &mono, 0, 400 });

    // Positions 300 … 399 again, then 400 … 699.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (mono.getSample (0, i), static_cast<float> (301 + i)) << i;

    // 400 from the first block and the 300 new ones of the second; the 100 replayed samples are
    // neither stored nor rendered again.
    EXPECT_EQ (rig.chain->getMemorised(), 700);
    EXPECT_EQ (rig.signal->rendered, 700);
}

class MemorizingRealTime : public vendril::test::AsyncUpdatesFixture
{
};

TEST_F (MemorizingRealTime, BlocksWithEventsRewindsAndRestartsAllocateNothing)
{
    RingRig rig (27648);
    rig.chain->appendAudioSource (*new hrbControllableAudio::GainAudioSource(), true);
    rig.chain->appendAudioSource (*new vendril::test::OnePoleStage(), true);
    auto* events = new vendril::test::RecurringEvent (37.0, 100.0);
    rig.chain->addEvent (*events);
    // Prepares once more after the stages were added and for the block size used here, so that
    // this work lies outside the counted part.
    rig.chain->prepareToPlay (256, 44100.0);
    rig.chain->prerolls.reserve (100); // the recorder itself must not allocate while counted

    juce::AudioBuffer<float> block (2, 256);
    // Starting at 1 makes the test fail if the worker does not get as far as storing its counts.
    std::size_t allocations = 1;
    int dspRequests = 1;

    const auto play = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            rig.chain->getNextAudioBlock ({ &block, 0, 256 });

            // i starts again at 0 with each call of play, so the 10 warm-up blocks contain neither
            // a rewind nor a restart.
            if (i % 50 == 49)
                rig.chain->rewind (1000);

            if (i % 170 == 169)
                rig.chain->restartWithPreroll (700);
        }
    };

    vendril::test::runOnWorker ([&] {
        // Work that is done only in the first blocks happens here, before the counters exist. The
        // DSP memory scope is set up before the allocation counter so that its own setup is not
        // counted.
        play (10);
        const vendril::test::ScopedDspMemory dspMemory;
        const vendril::test::ScopedAllocationCount counter;
        play (10000);
        allocations = counter.count();
        dspRequests = dspMemory.requests();
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (dspRequests, 0);
    // 10010 blocks of 256 are 2562560 samples, about 25600 events at one per 100 samples, so the
    // bound is met with room to spare.
    EXPECT_GT (events->fired, 20000);
    // The 10000 counted blocks give 58 restarts, which fits the 100 entries reserved above.
    EXPECT_EQ (rig.chain->prerolls.size(), 10000u / 170u);
}

class FailingRings : public ::testing::TestWithParam<int>
{
};

TEST_P (FailingRings, TheFirstPrepareThrowsBadAllocationAndLeavesNothingAllocated)
{
    // Stands before the chain so that it sees the chain's requests from the first one on, and is
    // destroyed after the chain.
    vendril::test::ScopedDspMemory dspMemory;
    // The parameter is the number of requests that succeed before one fails: 0 hits the first
    // ring, 1 the second.
    dspMemory.failAfter (GetParam());
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy (new hrbControllableLib::ForwardToFirstStrategy());
    juce::ReferenceCountedObjectPtr<MemorizingAudioChain> chain (new MemorizingAudioChain (*strategy, 27648));
    EXPECT_EQ (dspMemory.liveBlocks(), 0) << "the rings wait for the first prepare";

    try
    {
        chain->prepareToPlay (512, 44100.0);
        FAIL() << "prepared without its rings";
    }
    catch (const std::bad_alloc& failure)
    {
        EXPECT_STREQ (failure.what(), "bad allocation");
    }

    // When the second ring fails, the first has been made already and must have been given back by
    // the time the exception arrives here.
    EXPECT_EQ (dspMemory.liveBlocks(), 0);
    EXPECT_EQ (chain->getCapacity(), 0);
}

// Failing the first ring, and the second after the first was made.
INSTANTIATE_TEST_SUITE_P (Rings, FailingRings, ::testing::Values (0, 1));
} // namespace
