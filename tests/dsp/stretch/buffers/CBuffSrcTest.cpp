/*
 * Tests a multichannel input source that holds frames in FIFOs and can also read a caller's block
 * in place. A block given to setInput stays pending until it is read or absorbed into the FIFOs,
 * and reads take the older FIFO frames first. The helpers build both states with recognisable
 * sample values, so the expected output shows the origin and order of each frame. The tests then
 * cover refusals, overflow, wrapping, release and allocation.
 */
#include "dsp/stretch/buffers/CBuffSrc.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
// Lies outside the values the helpers generate, so an untouched output sample can be recognised.
constexpr float unwritten = -12345.0f;

// Two channels whose samples tell where they came from: frames first held in the FIFOs are
// 1000 + i, frames of the pending block are i; channel 1 carries the negated values.
class RingSource
{
public:
    explicit RingSource (int capacity = 1000)
    {
        // A constructor cannot use the ASSERT macros, since they return a value-less result from
        // the function, so EXPECT is used.
        EXPECT_TRUE (source.init (2, capacity, 0, true));
    }

    // Frames reach the FIFOs by being set as input and then absorbed. Absorbing copies them, which
    // is why the local vectors may die on return. Call this before pend, because setInput would
    // first absorb a block that is still pending.
    void hold (int frames)
    {
        std::vector<float> left (static_cast<size_t> (frames)), right (static_cast<size_t> (frames));
        for (int i = 0; i < frames; ++i)
        {
            left[size_t (i)] = 1000.0f + float (i);
            right[size_t (i)] = -left[size_t (i)];
        }
        float* block[2] = { left.data(), right.data() };
        ASSERT_TRUE (source.setInput (block, frames));
        ASSERT_TRUE (source.absorbInput());
    }

    // The source reads this block in place, so its samples live in members rather than locals. A
    // second call while the first block is unread would overwrite those samples before setInput
    // could absorb them.
    void pend (int frames)
    {
        pendingLeft.resize (static_cast<size_t> (frames));
        pendingRight.resize (static_cast<size_t> (frames));
        for (int i = 0; i < frames; ++i)
        {
            pendingLeft[size_t (i)] = float (i);
            pendingRight[size_t (i)] = -float (i);
        }
        float* block[2] = { pendingLeft.data(), pendingRight.data() };
        ASSERT_TRUE (source.setInput (block, frames));
    }

    // Declared before the blocks it is given, so it is destroyed after them, as a source often
    // outlives its caller's last block: destruction must not read a pending block.
    CBuffSrc source;
    std::vector<float> pendingLeft, pendingRight;
};

struct Output
{
    explicit Output (int frames) : left (size_t (frames), unwritten), right (size_t (frames), unwritten) {}
    float* const* channels() { return pointers; }

    std::vector<float> left, right;
    // Must stay declared after the vectors, as members are initialised in declaration order and
    // these pointers need their storage. A copied Output would still point into the original's
    // vectors.
    float* pointers[2] = { left.data(), right.data() };
};

// Expected channel 0 values for frames placed by hold: held (0, 4) is 1000, 1001, 1002, 1003.
std::vector<float> held (int from, int count)
{
    std::vector<float> v (static_cast<size_t> (count));
    std::iota (v.begin(), v.end(), 1000.0f + float (from));
    return v;
}

// Expected channel 0 values for frames placed by pend: pendingFrames (40, 60) is 40 to 99.
std::vector<float> pendingFrames (int from, int count)
{
    std::vector<float> v (static_cast<size_t> (count));
    std::iota (v.begin(), v.end(), float (from));
    return v;
}

std::vector<float> concat (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// ---- The edge cases of reading across FIFO and pending input ----------------------------------

enum class Op
{
    read,
    copyOut,
    advance,
    readAvailable
};

struct ReadCase
{
    const char* name;
    int held;
    int pending;
    Op op;
    int length;
    int expectedResult; // bool results as 0/1, readAvailable's count as is
    std::vector<float> expectedLeft; // empty: nothing written
    int heldAfter;
    int pendingAfter;
};

class RingSourceReads : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (RingSourceReads, TakesFifoFramesFirstThenThePendingBlockInPlace)
{
    const ReadCase& c = GetParam();
    RingSource ring;
    ring.hold (c.held);
    ring.pend (c.pending);
    // Larger than the 110 frames a case can supply, so the sample just after the expected ones is
    // in range for the overrun check.
    Output out (200);

    int result = 0;
    switch (c.op)
    {
        case Op::read: result = ring.source.read (out.channels(), c.length); break;
        case Op::copyOut: result = ring.source.copyOut (out.channels(), c.length); break;
        case Op::advance: result = ring.source.advance (c.length); break;
        case Op::readAvailable: result = ring.source.readAvailable (out.channels()); break;
    }
    EXPECT_EQ (result, c.expectedResult);

    const size_t written = c.expectedLeft.size();
    // For advance and for refused calls the expected list is empty, so the check after the loop
    // shows that the first sample was left alone.
    EXPECT_EQ (std::vector<float> (out.left.begin(), out.left.begin() + long (written)), c.expectedLeft);
    for (size_t i = 0; i < written; ++i)
        ASSERT_EQ (out.right[i], -out.left[i]) << "channel 1 frame " << i;
    EXPECT_EQ (out.left[written], unwritten) << "wrote beyond the frames it reported";

    EXPECT_EQ (ring.source.getHeldFrames(), c.heldAfter);
    EXPECT_EQ (ring.source.getPendingFrames(), c.pendingAfter);
}

INSTANTIATE_TEST_SUITE_P (
    EdgeCases, RingSourceReads,
    ::testing::Values (
        ReadCase { "readAcrossFifoIntoPending", 10, 100, Op::read, 50, 1, concat (held (0, 10), pendingFrames (0, 40)), 0, 60 },
        ReadCase { "readFromFifoOnly", 10, 100, Op::read, 4, 1, held (0, 4), 6, 100 },
        ReadCase { "readMoreThanAvailableTakesNothing", 10, 100, Op::read, 111, 0, {}, 10, 100 },
        ReadCase { "readEverything", 10, 100, Op::read, 110, 1, concat (held (0, 10), pendingFrames (0, 100)), 0, 0 },
        ReadCase { "copyOutConsumesNothing", 10, 100, Op::copyOut, 30, 1, concat (held (0, 10), pendingFrames (0, 20)), 10, 100 },
        ReadCase { "advancePastFifoSkipsPending", 10, 100, Op::advance, 20, 1, {}, 0, 90 },
        ReadCase { "advanceBeyondInputIsRefused", 10, 100, Op::advance, 111, 0, {}, 10, 100 },
        ReadCase { "advanceNegativeIsRefused", 10, 100, Op::advance, -1, 0, {}, 10, 100 },
        ReadCase { "readAvailableWithEmptyFifo", 0, 100, Op::readAvailable, 0, 0, {}, 0, 100 },
        ReadCase { "readAvailableTakesFifoOnly", 10, 100, Op::readAvailable, 0, 10, held (0, 10), 0, 100 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (RingSource, CapacityRoundsTheFifosUpToAPowerOfTwo)
{
    CBuffSrc source;
    // The storage is rounded up to 1024 slots, but the reported capacity stays at the requested
    // 1000.
    ASSERT_TRUE (source.init (3, 1000, 0, true));
    EXPECT_EQ (source.getFifoSize(), 1024);
    EXPECT_EQ (source.getCapacity(), 1000);
    EXPECT_EQ (source.getHeldFrames(), 0);
}

TEST (RingSource, InitialFillStartsTheFifosWithZeroedFrames)
{
    CBuffSrc source;
    ASSERT_TRUE (source.init (1, 64, 5, true));
    EXPECT_EQ (source.getHeldFrames(), 5);
    std::vector<float> out (5, unwritten);
    float* channel = out.data();
    EXPECT_EQ (source.readAvailable (&channel), 5);
    EXPECT_EQ (out, std::vector<float> (5, 0.0f));
}

TEST (RingSource, OutOfMemoryAtInitThrowsAndLeavesAnEmptySource)
{
    CBuffSrc source;
    {
        // The inner scope ends the refusal before the remaining checks, which may need memory
        // themselves.
        vendril::test::ScopedFailingAllocations failing;
        EXPECT_THROW (source.init (2, 1000, 0, true), std::bad_alloc);
    }
    EXPECT_EQ (source.getFifoSize(), 0);
    EXPECT_EQ (source.getHeldFrames(), 0);
    EXPECT_EQ (source.getChannels(), 0);
}

TEST (RingSource, InitRefusesBadArguments)
{
    CBuffSrc source;
    // Each call breaks one argument: no channels, too many channels, no capacity, a negative
    // initial fill, and a fill of 101 above the capacity of 100.
    EXPECT_FALSE (source.init (0, 100, 0, true));
    EXPECT_FALSE (source.init (49, 100, 0, true));
    EXPECT_FALSE (source.init (2, 0, 0, true));
    EXPECT_FALSE (source.init (2, 100, -1, true));
    EXPECT_FALSE (source.init (2, 100, 101, true));
    EXPECT_EQ (source.getFifoSize(), 0);
}

TEST (RingSource, NextSetInputAbsorbsTheUnreadRestOfTheBlock)
{
    RingSource ring;
    ring.hold (10);
    ring.pend (100);
    Output first (50);
    // Reading 50 takes the 10 held frames and 40 pending ones. The other 60 must move into the
    // FIFOs when the next block arrives, because the source then stops referring to the old one.
    ASSERT_TRUE (ring.source.read (first.channels(), 50));

    std::vector<float> nextLeft (7, 7.0f), nextRight (7, -7.0f);
    float* next[2] = { nextLeft.data(), nextRight.data() };
    EXPECT_TRUE (ring.source.setInput (next, 7));
    EXPECT_EQ (ring.source.getHeldFrames(), 60);
    EXPECT_EQ (ring.source.getPendingFrames(), 7);

    Output rest (67);
    // 67 frames are the 60 absorbed ones followed by the 7 new ones.
    ASSERT_TRUE (ring.source.read (rest.channels(), 67));
    EXPECT_EQ (rest.left, concat (pendingFrames (40, 60), std::vector<float> (7, 7.0f)));
}

TEST (RingSource, SetInputRefusesANullBlockAndKeepsThePendingOne)
{
    RingSource ring;
    ring.pend (20);
    EXPECT_FALSE (ring.source.setInput (nullptr, 10));
    EXPECT_EQ (ring.source.getPendingFrames(), 20);
}

TEST (RingSource, OverflowStoresWhatFitsReportsTheLossAndLetsGoOfTheBlock)
{
    RingSource ring (100); // FIFOs of 128 slots, capacity 100 frames
    ring.hold (90);
    {
        std::vector<float> left (50), right (50);
        std::iota (left.begin(), left.end(), 0.0f);
        for (size_t i = 0; i < right.size(); ++i)
            right[i] = -left[i];
        float* block[2] = { left.data(), right.data() };
        ASSERT_TRUE (ring.source.setInput (block, 50));
        // The limit is the capacity of 100, not the 128 slots. With 90 frames held, the first 10
        // of the block fit and 40 are dropped.
        EXPECT_FALSE (ring.source.absorbInput());
        // The caller's block goes out of scope here: nothing may refer to it any more.
    }
    EXPECT_EQ (ring.source.getPendingFrames(), 0);
    EXPECT_EQ (ring.source.getHeldFrames(), 100);
    EXPECT_EQ (ring.source.getDroppedFrames(), 40);

    Output out (100);
    // Reading after the block has been destroyed shows that the stored frames are copies.
    ASSERT_TRUE (ring.source.read (out.channels(), 100));
    EXPECT_EQ (out.left, concat (held (0, 90), pendingFrames (0, 10)));
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (out.right[i], -out.left[i]);
}

TEST (RingSource, SetInputReportsALossOfThePreviousBlockButTakesTheNewOne)
{
    RingSource ring (100);
    ring.hold (95);
    ring.pend (20);
    std::vector<float> left (3, 1.0f), right (3, -1.0f);
    float* block[2] = { left.data(), right.data() };
    // With 95 frames held, 5 of the 20 pending ones fit and 15 are lost. The false result reports
    // that loss only, as the new 3 frames are pending all the same.
    EXPECT_FALSE (ring.source.setInput (block, 3));
    EXPECT_EQ (ring.source.getDroppedFrames(), 15);
    EXPECT_EQ (ring.source.getHeldFrames(), 100);
    EXPECT_EQ (ring.source.getPendingFrames(), 3);
}

TEST (RingSource, WrapsAroundTheEndOfTheFifos)
{
    RingSource ring (16); // 16 slots, 15 frames
    Output out (12);
    // Five rounds pass 60 frames through 16 slots. Each round must drain what it stored, since a
    // second batch of 12 would exceed the capacity of 15.
    for (int round = 0; round < 5; ++round)
    {
        ring.hold (12);
        ASSERT_TRUE (ring.source.read (out.channels(), 12));
        EXPECT_EQ (out.left, held (0, 12)) << "round " << round;
    }
}

TEST (RingSource, ResetEmptiesAndZeroesReleaseFrees)
{
    RingSource ring;
    ring.hold (10);
    ring.pend (5);
    // With false the storage is kept and only the contents go; with true, below, the storage,
    // channels and capacity go as well.
    EXPECT_TRUE (ring.source.reset (false));
    EXPECT_EQ (ring.source.getFifoSize(), 1024);
    EXPECT_EQ (ring.source.getHeldFrames(), 0);
    EXPECT_EQ (ring.source.getPendingFrames(), 0);
    Output out (1);
    EXPECT_FALSE (ring.source.read (out.channels(), 1));

    EXPECT_TRUE (ring.source.reset (true));
    EXPECT_EQ (ring.source.getFifoSize(), 0);
    EXPECT_EQ (ring.source.getChannels(), 0);
    EXPECT_EQ (ring.source.getCapacity(), 0);
    EXPECT_FALSE (ring.source.read (out.channels(), 1));
    ring.source.release(); // a second release is harmless
}

TEST (RingSource, TheReadCycleDoesNotAllocate)
{
    RingSource ring;
    std::vector<float> left (128, 0.5f), right (128, -0.5f);
    float* block[2] = { left.data(), right.data() };
    Output out (1024);

    // Counting starts after the setup, so only the source's own calls are measured.
    vendril::test::ScopedAllocationCount count;
    for (int cycle = 0; cycle < 16; ++cycle)
    {
        ring.source.setInput (block, 128);
        // Each cycle adds 128 frames and reads 100 to 115, so 328 remain after 16 cycles. That
        // stays below the capacity of 1000 and fits the output for the final readAvailable.
        ring.source.read (out.channels(), 100 + cycle);
        ring.source.absorbInput();
    }
    ring.source.readAvailable (out.channels());
    ring.source.reset (false);
    EXPECT_EQ (count.count(), 0u);
}
} // namespace
