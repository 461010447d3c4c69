/*
 * Checks DSP memory in three layers: the raw dspAlloc, dspRealloc and dspFree calls, the float
 * block functions of the vector levels, and destroyProEngine. The raw tests run on a fixture whose
 * hooks count live blocks, so each of them also fails if it leaks. The float block tests repeat
 * for the vector levels, and the last test needs no fixture, using a small type that counts its
 * destructions.
 */
#include "dsp/vector/DspMemory.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/dsp/vector/support/AtEveryLevel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{
bool isAligned (const void* p, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t> (p) % alignment == 0;
}

class DspMemory : public ::testing::Test
{
protected:
    // Runs before the member below is destroyed, so the counting hooks are still installed and the
    // count is final for the test body.
    ~DspMemory() override { EXPECT_EQ (memory.liveBlocks(), 0) << "blocks leaked"; }

    vendril::test::ScopedDspMemory memory;
};

TEST_F (DspMemory, BlocksAreAlignedAndWholeWritable)
{
    for (const std::size_t alignment : { 1, 8, 16, 32, 64, 4096 })
        for (const std::size_t bytes : { 0, 1, 13, 4096 })
        {
            SCOPED_TRACE (::testing::Message() << alignment << " " << bytes);
            void* block = dspAlloc (bytes, alignment);
            ASSERT_NE (block, nullptr);
            // Even a request for alignment 1 must come back on an 8-byte boundary; the larger ones
            // are checked as asked.
            EXPECT_TRUE (isAligned (block, std::max<std::size_t> (alignment, 8)));
            std::memset (block, 0x5A, bytes);
            dspFree (block);
        }
}

TEST_F (DspMemory, EmptyBlocksAreDistinctAndValid)
{
    void* a = dspAlloc (0, 8);
    void* b = dspAlloc (0, 8);
    EXPECT_NE (a, nullptr);
    EXPECT_NE (a, b);
    dspFree (a);
    dspFree (b);
    dspFree (nullptr);
}

TEST_F (DspMemory, ReallocKeepsContentsAndAlignment)
{
    auto* block = static_cast<int*> (dspRealloc (nullptr, 16 * sizeof (int), 32));
    std::iota (block, block + 16, 100);

    block = static_cast<int*> (dspRealloc (block, 1000 * sizeof (int), 32));
    EXPECT_TRUE (isAligned (block, 32));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (block[i], 100 + i);
    block[999] = 7;

    // Shrinks from 1000 to 4 ints and lowers the alignment from 32 to 16 in one call; just the
    // first 4 values can survive.
    block = static_cast<int*> (dspRealloc (block, 4 * sizeof (int), 16));
    EXPECT_TRUE (isAligned (block, 16));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (block[i], 100 + i);
    dspFree (block);
}

TEST_F (DspMemory, FailureThrowsBadAllocationAndKeepsTheOldBlock)
{
    auto* block = static_cast<float*> (dspAlloc (4 * sizeof (float), 16));
    block[3] = 42.0f;

    // A budget of zero makes the next request fail. It is lifted again after the throws, and
    // reading block[3] then shows that the old block kept its contents.
    memory.failAfter (0);
    EXPECT_THROW (dspAlloc (64, 16), std::bad_alloc);
    try
    {
        dspRealloc (block, 1024, 16);
        FAIL() << "dspRealloc did not throw";
    }
    catch (const std::bad_alloc& e)
    {
        EXPECT_STREQ (e.what(), "bad allocation");
    }
    memory.neverFail();

    EXPECT_EQ (block[3], 42.0f);
    dspFree (block);
}

TEST_F (DspMemory, SizesThatCannotFitAreRefusedBeforeAllocating)
{
    EXPECT_THROW (dspAlloc (SIZE_MAX, 8), std::bad_alloc);
    // SIZE_MAX - 20 fits in size_t by itself, but adding 32 bytes for alignment would wrap around
    // to 11.
    EXPECT_THROW (dspAlloc (SIZE_MAX - 20, 32), std::bad_alloc);
    EXPECT_THROW (dspAlloc (16, std::size_t (1) << 40), std::bad_alloc);
    EXPECT_EQ (memory.liveBlocks(), 0);
}

//==============================================================================
class FloatBlocks : public vendril::test::AtEveryLevel
{
};

TEST_P (FloatBlocks, AreAlignedForTheLevel)
{
    std::vector<float*> blocks;
    for (const int n : { 0, 1, 3, 17, 1024 })
    {
        float* block = ops().allocFloats (n);
        ASSERT_NE (block, nullptr);
        EXPECT_TRUE (isAligned (block, floatBlockAlignment (level())));
        std::fill (block, block + n, 1.0f);
        // The blocks stay alive together until the loop below, so the alignment check cannot pass
        // on one address reused over and over.
        blocks.push_back (block);
    }
    for (float* block : blocks)
    {
        ops().freeFloats (&block);
        EXPECT_EQ (block, nullptr);
    }
}

TEST_P (FloatBlocks, NegativeCountsAreRefused)
{
    EXPECT_THROW (ops().allocFloats (-1), std::bad_alloc);
}

TEST_P (FloatBlocks, FreeingNullLeavesNull)
{
    float* nothing = nullptr;
    ops().freeFloats (&nothing);
    EXPECT_EQ (nothing, nullptr);
}

VENDRIL_INSTANTIATE_AT_EVERY_LEVEL (FloatBlocks);

//==============================================================================
struct Engine
{
    virtual ~Engine() { ++destroyed; }
    static inline int destroyed = 0;
};

TEST (DestroyProEngine, DeletesAndNullsOrRefusesNothing)
{
    Engine* engine = new Engine();
    Engine::destroyed = 0;
    EXPECT_EQ (destroyProEngine (&engine), DspStatus::ok);
    EXPECT_EQ (engine, nullptr);
    EXPECT_EQ (Engine::destroyed, 1);
    EXPECT_EQ (destroyProEngine (&engine), DspStatus::badArgument);
    // The type is spelled out because nullptr gives template deduction nothing to work with.
    EXPECT_EQ (destroyProEngine<Engine> (nullptr), DspStatus::badArgument);
    EXPECT_EQ (Engine::destroyed, 1);
}
} // namespace
