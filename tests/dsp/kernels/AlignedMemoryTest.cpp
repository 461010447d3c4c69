#include "dsp/kernels/AlignedMemory.h"
#include "dsp/kernels/KernelLimits.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
TEST (KernAlignedMalloc, RefusesEmptyAndNegativeSizes)
{
    EXPECT_EQ (kernAlignedMalloc (0), nullptr);
    EXPECT_EQ (kernAlignedMalloc (-1), nullptr);
    EXPECT_EQ (kernAlignedMalloc (INT_MIN), nullptr);
    kernAlignedFree (nullptr);
}

TEST (KernAlignedMalloc, EveryBlockIsAlignedAndWholeWritable)
{
    for (const int bytes : { 1, 7, 31, 32, 33, 100, 4096, 65537 })
    {
        SCOPED_TRACE (bytes);
        void* block = kernAlignedMalloc (bytes);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % KernelLimits::alignedBlockAlignment, 0u);
        std::memset (block, 0xA5, static_cast<std::size_t> (bytes));
        kernAlignedFree (block);
    }
}

TEST (KernAlignedMalloc, SizesNearTheIntLimitDoNotWrap)
{
    // n + slack computed in int would wrap to a negative size, which as a size_t asks for a huge
    // block or, cut to 32 bits, a tiny one; in size_t the request is the size plus the slack.
    vendril::test::ScopedAllocationCount count;
    void* block = kernAlignedMalloc (INT_MAX);
    const std::size_t asked = count.bytes();
    EXPECT_EQ (count.count(), 1u);
    EXPECT_EQ (asked, static_cast<std::size_t> (INT_MAX) + KernelLimits::alignedBlockSlack);
    if (block != nullptr)
    {
        static_cast<unsigned char*> (block)[INT_MAX - 1] = 1;
        kernAlignedFree (block);
    }
}
} // namespace
