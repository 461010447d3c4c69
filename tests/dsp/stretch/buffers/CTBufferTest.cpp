/*
 * Tests a typed buffer that keeps one memory block per channel plus a table of channel pointers.
 * The typed tests run for float, int and a small record, and use a memory probe to count live
 * blocks and force failures. They check that resizing, releasing and failing leave the right
 * number of blocks.
 */
#include "dsp/stretch/buffers/CTBuffer.h"
#include "tests/dsp/support/ScopedDspMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Stands in for the vocoders' per-bin state records.
struct BinState
{
    std::int32_t kind;
    float level;
    double phase;
};

template <typename T>
class TypedBuffer : public ::testing::Test
{
};

using BufferTypes = ::testing::Types<float, int, BinState>;
TYPED_TEST_SUITE (TypedBuffer, BufferTypes);

TYPED_TEST (TypedBuffer, ResizeGivesZeroedAlignedBlocksAndFreesThePreviousOnes)
{
    // Declared outside the buffer's scope so that the count can still be read after the buffer is
    // destroyed.
    vendril::test::ScopedDspMemory memory;
    {
        CTBuffer<TypeParam> buffer;
        EXPECT_EQ (buffer.getChannels(), 0);
        ASSERT_TRUE (buffer.resize (3, 100));
        EXPECT_EQ (memory.liveBlocks(), 4); // table + one block per channel
        EXPECT_EQ (buffer.getChannels(), 3);
        EXPECT_EQ (buffer.getLength(), 100);
        for (int ch = 0; ch < 3; ++ch)
        {
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer[ch]) % alignof (TypeParam), 0u);
            // Comparing bytes covers the whole element, whatever its type.
            const auto* bytes = reinterpret_cast<const unsigned char*> (buffer[ch]);
            for (size_t i = 0; i < sizeof (TypeParam) * 100; ++i)
                ASSERT_EQ (bytes[i], 0) << "channel " << ch << " byte " << i;
        }

        buffer[2][99] = TypeParam {};
        ASSERT_TRUE (buffer.resize (2, 50));
        // Two channel blocks and the table remain, so the four earlier blocks were freed.
        EXPECT_EQ (memory.liveBlocks(), 3);
        buffer.release();
        EXPECT_EQ (memory.liveBlocks(), 0);
        buffer.release(); // releasing an empty buffer is harmless
        // Leaves the buffer holding memory, so that the destructor has something to free.
        ASSERT_TRUE (buffer.resize (1, 8));
    }
    EXPECT_EQ (memory.liveBlocks(), 0) << "the destructor frees the blocks";
}

TYPED_TEST (TypedBuffer, OutOfMemoryThrowsAndLeavesNothingBehind)
{
    vendril::test::ScopedDspMemory memory;
    CTBuffer<TypeParam> buffer;
    // Four channels would need five blocks, so the failure strikes midway and the two blocks
    // already taken must be given back.
    memory.failAfter (2); // the table and one block succeed, the second block fails
    EXPECT_THROW (buffer.resize (4, 64), std::bad_alloc);
    EXPECT_EQ (memory.liveBlocks(), 0);
    EXPECT_EQ (buffer.getChannels(), 0);
    EXPECT_EQ (buffer.getLength(), 0);
}

TEST (TypedBuffer, RefusesNegativeCountsAndClearZeroes)
{
    CTBuffer<float> buffer;
    EXPECT_FALSE (buffer.resize (-1, 10));
    EXPECT_FALSE (buffer.resize (2, -10));
    EXPECT_EQ (buffer.getChannels(), 0);

    ASSERT_TRUE (buffer.resize (2, 4));
    buffer[0][1] = 1.5f;
    buffer[1][3] = -2.0f;
    buffer.clear();
    EXPECT_EQ (buffer[0][1], 0.0f);
    EXPECT_EQ (buffer[1][3], 0.0f);

    ASSERT_TRUE (buffer.resize (0, 0));
    EXPECT_EQ (buffer.getChannels(), 0);
}
} // namespace
