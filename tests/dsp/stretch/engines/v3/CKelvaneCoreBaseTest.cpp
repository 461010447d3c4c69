/*
 * Checks the base behaviour of the V3 engine core: frame size by sample rate, channel coupling,
 * catch-up after a pitch change, and input position during repeated frames. The first two run over
 * parameter tables, and the rate table calls a static function and so builds no core. The others
 * create a core, call init, then set an option or factors before any frames pass. Frames go
 * through a runner bound to the core, whose getters are read between frames.
 */
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "tests/dsp/stretch/support/V3CoreTestSupport.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct RateCase
{
    float rate;
    int frameSize;
};

class CKelvaneCoreBaseFrameSize : public ::testing::TestWithParam<RateCase>
{
};

struct CodingCase
{
    int channels;
    int option;
};

class CKelvaneCoreBaseCoupling : public ::testing::TestWithParam<CodingCase>
{
};

TEST_P (CKelvaneCoreBaseFrameSize, FollowsTheSampleRate)
{
    EXPECT_EQ (CKelvaneCoreBase::frameSizeForRate (GetParam().rate), GetParam().frameSize);
}

// The pairs 31999/32000 and 63999/64000 pin the edges: a rate exactly on the threshold already
// gets the larger frame. 8000 Hz still gives 2048, so the size does not keep halving below 32000.
INSTANTIATE_TEST_SUITE_P (Rates, CKelvaneCoreBaseFrameSize,
                          ::testing::Values (RateCase { 8000.0f, 2048 }, RateCase { 31999.0f, 2048 },
                                             RateCase { 32000.0f, 4096 }, RateCase { 44100.0f, 4096 },
                                             RateCase { 63999.0f, 4096 }, RateCase { 64000.0f, 8192 },
                                             RateCase { 96000.0f, 8192 }, RateCase { 128000.0f, 16384 },
                                             RateCase { 256000.0f, 32768 }, RateCase { 384000.0f, 32768 }));

TEST_P (CKelvaneCoreBaseCoupling, DecodingUndoesEncoding)
{
    const auto [channels, option] = GetParam();
    CKelvaneEffV3Core core (channels, 44100.0f, 0.1f);
    ASSERT_EQ (core.init(), 0);
    core.setCoreOption (option);
    const int frames = core.getFrameStep();
    std::vector<std::vector<float>> original;
    std::vector<std::vector<float>> coded;
    std::vector<float*> pointers;
    // A different seed per channel keeps the channel differences from being zero, which would hide
    // a coupling mistake.
    for (int c = 0; c < channels; ++c)
        original.push_back (v3test::whiteNoise (frames, static_cast<std::uint32_t> (40 + c)));
    coded = original;
    // Coding works in place through these pointers, so coded must not be resized from here on;
    // original stays untouched for the comparison.
    for (auto& channel : coded)
        pointers.push_back (channel.data());

    core.encodeChannels (pointers.data(), frames);
    // Mid and side weigh the channels unequally: samples 0.5 and 0.25 give 0.4 and 0.2. Decoding
    // must therefore undo 0.6 and 0.4 separately.
    if (channels == 2 && option == 0)
    {
        EXPECT_NEAR (coded[0][3], 0.6f * original[0][3] + 0.4f * original[1][3], 1e-6);
        EXPECT_NEAR (coded[1][3], 0.6f * original[0][3] - 0.4f * original[1][3], 1e-6);
    }
    // From three channels up, the third is coded as its difference from the first, under option 0
    // and option 1 alike.
    if (channels >= 3)
    {
        EXPECT_NEAR (coded[2][5], original[2][5] - original[0][5], 1e-6);
    }
    core.decodeChannels (pointers.data());
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            EXPECT_NEAR (coded[static_cast<size_t> (c)][static_cast<size_t> (i)], original[static_cast<size_t> (c)][static_cast<size_t> (i)],
                         1e-6 * std::max (1.0f, std::fabs (original[static_cast<size_t> (c)][static_cast<size_t> (i)]) * channels))
                << "channel " << c << " frame " << i;
}

INSTANTIATE_TEST_SUITE_P (Layouts, CKelvaneCoreBaseCoupling,
                          ::testing::Values (CodingCase { 1, 0 }, CodingCase { 2, 0 }, CodingCase { 2, 1 },
                                             CodingCase { 3, 0 }, CodingCase { 3, 1 }, CodingCase { 5, 0 }));

TEST (CKelvaneCoreBase, CatchUpDepartsBoundedlyAndConverges)
{
    CKelvaneEffV3Core core (1, 44100.0f, 0.1f);
    ASSERT_EQ (core.init(), 0);
    v3test::CoreFrameRunner runner (core);
    float stretch = 1.0f, pitch = 1.0f;
    ASSERT_EQ (core.setFactors (&stretch, &pitch, true, false), 0);
    for (int i = 0; i < 10; ++i)
        runner.runFrame (0.1f);

    // One rise and one drop in pitch; the second starts from the settled state of the first.
    for (const float newPitch : { 1.5f, 0.6f })
    {
        stretch = 1.0f;
        pitch = newPitch;
        ASSERT_EQ (core.setFactors (&stretch, &pitch, true, true), 0);
        EXPECT_NE (core.getResampleFactor(), pitch);
        int frames = 0;
        // The 200-frame cap turns a catch-up that never converges into a failure instead of an
        // endless loop.
        while (std::fabs (core.getActualPosition() - core.getTargetPosition()) >= 1.0 && frames < 200)
        {
            const float factor = core.getResampleFactor();
            // While catching up, the factor stays within 0.2 to 1.8 times the pitch, so 0.3 to 2.7
            // at pitch 1.5; the extra 0.1 percent allows for rounding.
            EXPECT_GE (factor, 0.2f * pitch * 0.999f);
            EXPECT_LE (factor, 1.8f * pitch * 1.001f);
            runner.runFrame (0.1f);
            ++frames;
        }
        EXPECT_LT (frames, 200) << "pitch " << newPitch;
        // The factor returns to the plain pitch only with a frame run after the gap has fallen
        // below one sample.
        runner.runFrame (0.1f);
        EXPECT_FLOAT_EQ (core.getResampleFactor(), pitch);
    }
}

TEST (CKelvaneCoreBase, InputPositionAdvancesInEqualPartsThroughRepeatedFrames)
{
    CKelvaneEffV3Core core (1, 44100.0f, 0.1f);
    ASSERT_EQ (core.init(), 0);
    v3test::CoreFrameRunner runner (core);
    float stretch = 8.0f, pitch = 1.0f;
    ASSERT_EQ (core.setFactors (&stretch, &pitch, true, false), 0);
    ASSERT_EQ (core.getRepeatCount(), 3);
    const int hop = core.getStepInputLength();
    runner.runFrame();
    std::int64_t previous = core.getRawInputPosition();
    for (int frame = 0; frame < 9; ++frame)
    {
        runner.runFrame();
        const std::int64_t position = core.getRawInputPosition();
        // Each of the 3 repeats moves a third of the hop; a hop of 100 would give steps of 33 or
        // 34, hence the tolerance of 1. Standing still twice and then jumping a whole hop would
        // fail.
        EXPECT_NEAR (static_cast<double> (position - previous), hop / 3.0, 1.0) << "frame " << frame;
        previous = position;
    }
}
} // namespace
