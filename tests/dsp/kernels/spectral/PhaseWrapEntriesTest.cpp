#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

namespace
{
class PhaseWrapEntries : public vendril::test::AtEveryKernelSet
{
};

TEST_P (PhaseWrapEntries, RefusePointersBeforeCountsAndWriteNothing)
{
    float in[2] = { 1.0f, 2.0f }, out[2] = { 7.0f, 7.0f };
    EXPECT_EQ (set().wrapPhase (nullptr, out, 2), KernelStatus::nullPointer);
    EXPECT_EQ (set().wrapPhase (in, nullptr, 0), KernelStatus::nullPointer);
    EXPECT_EQ (set().wrapPhase (in, out, 0), KernelStatus::badCount);
    EXPECT_EQ (set().addProductPacked (in, nullptr, out, 1), KernelStatus::nullPointer);
    EXPECT_EQ (set().addProductPacked (nullptr, in, out, 0), KernelStatus::nullPointer);
    EXPECT_EQ (set().addProductPacked (in, in, out, 0), KernelStatus::badCount);
    EXPECT_EQ (out[0], 7.0f);
    EXPECT_EQ (out[1], 7.0f);
}

TEST_P (PhaseWrapEntries, AnOddLastPairStaysInsideTheArrays)
{
    // Three pairs: pair 0 as reals, pair 1 and pair 2 as complex numbers, nothing after them.
    const float a[6] = { 2.0f, 3.0f, 1.0f, 2.0f, 0.5f, -1.0f };
    const float b[6] = { 4.0f, 5.0f, 3.0f, -1.0f, 2.0f, 2.0f };
    float dst[7] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 42.0f };
    ASSERT_EQ (set().addProductPacked (a, b, dst, 3), KernelStatus::ok);
    const float expected[7] = { 9.0f, 16.0f, 1.0f + (3.0f + 2.0f), 1.0f + (-1.0f + 6.0f), 1.0f + (1.0f + 2.0f),
                                1.0f + (1.0f - 2.0f), 42.0f };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (dst[i], expected[i]) << i;
}

// The float pi and its odd multiples land on the boundary, and every set folds them to +pi as the
// portable code does: (-pi, pi] holds, and the sets agree bit for bit.
TEST_P (PhaseWrapEntries, TheFloatPiStaysPositive)
{
    const float in[3] = { 3.14159274f, -3.14159274f, 9.42477796f };
    float out[3];
    ASSERT_EQ (set().wrapPhase (in, out, 3), KernelStatus::ok);
    EXPECT_EQ (out[0], 3.14159274f);
    EXPECT_EQ (out[1], 3.14159274f);
    EXPECT_EQ (out[2], 3.14159274f);
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (PhaseWrapEntries);
} // namespace
