/*
 * Tests the allocation, release and index arithmetic of a FIFO whose size is a power of two. Such
 * a size lets positions wrap with a bit mask of size - 1. Allocation reports bad arguments through
 * a status but exhaustion by throwing, and both leave the output pointer null.
 */
#include "dsp/stretch/buffers/PowerOfTwoFifo.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "tests/dsp/support/ScopedDspMemory.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
class FifoSizes : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (FifoSizes, SizeIsTheSmallestPowerOfTwoAtOrAboveTheCapacityAndSamplesAreZeroed)
{
    const auto [capacity, expectedSize] = GetParam();
    PowerOfTwoFifo* fifo = nullptr;
    ASSERT_EQ (allocatePowerOfTwoFifo (&fifo, capacity), DspStatus::ok);
    ASSERT_NE (fifo, nullptr);
    EXPECT_EQ (fifo->size, expectedSize);
    EXPECT_EQ (fifo->mask, expectedSize - 1);
    EXPECT_EQ (fifo->readIndex, 0);
    EXPECT_EQ (fifo->scratchIndex, 0);
    for (int i = 0; i < fifo->size; ++i)
        ASSERT_EQ (fifo->samples[i], 0.0f) << i;
    freePowerOfTwoFifo (&fifo);
    EXPECT_EQ (fifo, nullptr);
}

// The cases sit around the rounding edge: 1024 stays 1024, while 1025 goes up to 2048.
INSTANTIATE_TEST_SUITE_P (Capacities, FifoSizes,
                          ::testing::Values (std::make_tuple (1, 1), std::make_tuple (2, 2), std::make_tuple (3, 4),
                                             std::make_tuple (1000, 1024), std::make_tuple (1024, 1024),
                                             std::make_tuple (1025, 2048)));

TEST (PowerOfTwoFifo, RefusesCapacitiesItCannotIndexAndLeavesTheOutputNull)
{
    for (const int capacity : { 0, -5, StretchLimits::maxFifoCapacity + 1 })
    {
        // A non-null marker that is never dereferenced; finding null afterwards proves that the
        // call wrote the output.
        PowerOfTwoFifo* fifo = reinterpret_cast<PowerOfTwoFifo*> (0x1);
        EXPECT_EQ (allocatePowerOfTwoFifo (&fifo, capacity), DspStatus::badArgument) << capacity;
        EXPECT_EQ (fifo, nullptr);
    }
    EXPECT_EQ (allocatePowerOfTwoFifo (nullptr, 16), DspStatus::badArgument);
}

TEST (PowerOfTwoFifo, OutOfMemoryThrowsLeavesTheOutputNullAndFreesWhatItTook)
{
    vendril::test::ScopedDspMemory memory;
    // Zero permitted allocations makes the very first request fail.
    memory.failAfter (0);
    PowerOfTwoFifo* fifo = reinterpret_cast<PowerOfTwoFifo*> (0x1);
    EXPECT_THROW (allocatePowerOfTwoFifo (&fifo, 1000), std::bad_alloc);
    EXPECT_EQ (fifo, nullptr);
    EXPECT_EQ (memory.liveBlocks(), 0);
}

TEST (PowerOfTwoFifo, HeldFramesWrapWithTheMask)
{
    PowerOfTwoFifo* fifo = nullptr;
    ASSERT_EQ (allocatePowerOfTwoFifoUncleared (&fifo, 8), DspStatus::ok);
    // The writer has wrapped behind the reader: (2 - 6) & 7 = 4 frames held. Space is 8 - 4 - 1 =
    // 3, as one slot stays free to tell a full FIFO from an empty one.
    fifo->readIndex = 6;
    fifo->writeIndex = 2;
    EXPECT_EQ (fifo->held(), 4);
    EXPECT_EQ (fifo->space(), 3);
    freePowerOfTwoFifo (&fifo);
    freePowerOfTwoFifo (&fifo); // freeing null is harmless
}
} // namespace
