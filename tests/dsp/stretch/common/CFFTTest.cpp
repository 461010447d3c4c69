/*
 * Tests an owner object for a real FFT: its packed spectrum, its scaling, its refusals and its
 * memory handling. A size must be accepted by init before either transform can run. A forward
 * transform followed by an inverse multiplies the signal by the size, so callers must scale it
 * themselves.
 */
#include "dsp/stretch/common/CFFT.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/CScopedPtr.h"
#include "tests/dsp/support/ScopedDspMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST (FftOwner, ForwardGivesThePackedSpectrumAndInverseRestoresTimesTheSize)
{
    CFFT owner;
    ASSERT_EQ (owner.init (1024), DspStatus::ok);
    EXPECT_EQ (owner.getSize(), 1024);

    std::vector<float> time (1024), spectrum (1024);
    for (size_t n = 0; n < time.size(); ++n)
        time[n] = float (0.25 + std::cos (twoPi<double> * 5.0 * double (n) / 1024.0));
    const auto original = time;
    ASSERT_EQ (owner.forward (spectrum.data(), time.data()), 0);
    EXPECT_EQ (time, original) << "the input is left unchanged";
    EXPECT_NEAR (spectrum[0], 256.0f, 1e-2f); // DC
    EXPECT_NEAR (spectrum[1], 0.0f, 1e-2f); // Nyquist
    EXPECT_NEAR (spectrum[2 * 5], 512.0f, 1e-2f);
    EXPECT_NEAR (spectrum[2 * 5 + 1], 0.0f, 1e-2f);

    ASSERT_EQ (owner.inverse (spectrum.data(), spectrum.data()), 0); // in place
    for (size_t n = 0; n < time.size(); ++n)
        ASSERT_NEAR (spectrum[n], 1024.0f * original[n], 2e-3f) << n;
}

TEST (FftOwner, RefusedSizesAndUseBeforeInitAreReported)
{
    CFFT owner;
    std::vector<float> buffer (64);
    EXPECT_EQ (owner.forward (buffer.data(), buffer.data()), DspStatus::badArgument);
    EXPECT_EQ (owner.inverse (buffer.data(), buffer.data()), DspStatus::badArgument);
    // 1000 is positive but not a power of two.
    for (const int size : { 0, -8, 1000 })
    {
        EXPECT_EQ (owner.init (size), DspStatus::badArgument) << size;
        EXPECT_EQ (owner.get(), nullptr);
        EXPECT_EQ (owner.getSize(), 0);
    }
}

TEST (FftOwner, DestructionAndReinitFreeTheFftObject)
{
    vendril::test::ScopedDspMemory memory;
    {
        CScopedPtr<CFFT> owner (new CFFT);
        ASSERT_EQ (owner->init (2048), DspStatus::ok);
        const int oneFft = memory.liveBlocks();
        EXPECT_GT (oneFft, 0);
        ASSERT_EQ (owner->init (512), DspStatus::ok);
        // Were the first FFT still alive, the count would exceed that of a single one.
        EXPECT_LE (memory.liveBlocks(), oneFft);
        owner.reset (nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0);
        owner.reset (new CFFT);
        ASSERT_EQ (owner->init (256), DspStatus::ok);
    }
    EXPECT_EQ (memory.liveBlocks(), 0);
}

TEST (FftOwner, OutOfMemoryThrowsAndOwnsNothing)
{
    {
        CFFT warmUp; // selects the vector level outside the failing scope
        ASSERT_EQ (warmUp.init (64), DspStatus::ok);
    }
    CFFT owner;
    vendril::test::ScopedDspMemory memory;
    // The first allocation succeeds and the second fails, so init must free what it already took.
    memory.failAfter (1);
    EXPECT_THROW (owner.init (4096), std::bad_alloc);
    EXPECT_EQ (owner.get(), nullptr);
    EXPECT_EQ (memory.liveBlocks(), 0);
}
} // namespace
