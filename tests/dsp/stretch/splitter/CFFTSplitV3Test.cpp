/*
 * Drives the V3 band splitter through its factory, setters and process calls. The signal tests
 * stream noise or sines through runSplitter, which returns the whole signal as the first band and
 * the part above the split as the second, and measure the bands in dB. The others check buffering
 * between calls and how the envelope order and formant factor are clamped, refused or reset. Input
 * is carried over from call to call, so a second run on the same splitter needs reset first.
 */
#include "dsp/stretch/splitter/CFFTSplitV3.h"

#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/BandSplitterRun.h"
#include "tests/dsp/stretch/support/PsolaTestSignals.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace
{
using psolatest::Channels;

constexpr int v3Rate = 44100;
constexpr int v3FftLength = 1024; // frame size 4096 / 4 in the Pro V3 core
constexpr int v3Hop = v3FftLength / 2;

// The factory hands out a raw pointer that the unique_ptr then owns. EXPECT_EQ is used because the
// fatal ASSERT macros cannot appear in a function that returns a value.
std::unique_ptr<CFFTSplitV3> makeV3Splitter (int channels)
{
    CFFTSplitV3* created = nullptr;
    EXPECT_EQ (createBandSplitterV3 (&created, v3Rate, channels, 1500.0f, v3FftLength, 0), DspStatus::ok);
    return std::unique_ptr<CFFTSplitV3> (created);
}

TEST (CFFTSplitV3Test, TheWholeSignalIsTheInputDelayedByHalfAFrame)
{
    const int length = 40 * v3Hop;
    const Channels input { v3test::whiteNoise (length, 31), v3test::sine (length, 0.0071, 1.0) };
    auto splitter = makeV3Splitter (2);
    // Blocks of 333 do not divide the hop of 512, so hops straddle calls and the carried-over
    // input is tested too.
    const auto bands = psolatest::runSplitter (*splitter, input, 333);
    for (size_t c = 0; c < input.size(); ++c)
    {
        const auto& whole = bands.first[c];
        ASSERT_EQ (whole.size(), static_cast<size_t> (length));
        // The range stops one hop early because the delayed counterpart of the last input hop
        // would lie past the end of the output.
        const double snr = v3test::snrDb (input[c], whole, 0, whole.size() - v3Hop, v3Hop);
        EXPECT_GT (snr, 100.0) << "channel " << c;
        RecordProperty ("snrDb" + std::to_string (c), std::to_string (snr));
    }
}

TEST (CFFTSplitV3Test, TheUpperBandKeepsWhatLiesAboveTheSplit)
{
    const int length = 40 * v3Hop;
    auto splitter = makeV3Splitter (1);
    EXPECT_EQ (splitter->getFixedSplitBin(), 34); // floor(1024 x 1500 / 44100) = floor(34.83)

    // 500 Hz falls at bin 500 x 1024 / 44100 = 11.6, well below the split at 34. The first four
    // hops are left out of the levels to skip the start of the stream.
    const auto low = psolatest::runSplitter (*splitter, { v3test::sine (length, 500.0 / v3Rate, 1.0) }, v3Hop);
    EXPECT_LT (psolatest::rmsDb (low.second[0], 4 * v3Hop, length) - psolatest::rmsDb (low.first[0], 4 * v3Hop, length), -40.0);

    // Clears what the 500 Hz run left buffered, which would otherwise mix into the 6000 Hz run
    // (bin 139.3).
    splitter->reset();
    const auto high = psolatest::runSplitter (*splitter, { v3test::sine (length, 6000.0 / v3Rate, 1.0) }, v3Hop);
    std::vector<float> whole (high.first[0].begin() + 4 * v3Hop, high.first[0].end());
    std::vector<float> upper (high.second[0].begin() + 4 * v3Hop, high.second[0].end());
    EXPECT_GT (v3test::snrDb (whole, upper, 0, whole.size()), 60.0);
    EXPECT_EQ (splitter->getSplitBin (0), 34.0f);
}

TEST (CFFTSplitV3Test, PartialFramesGiveNoOutputUntilAFrameIsBuffered)
{
    auto splitter = makeV3Splitter (1);
    std::vector<float> in (v3Hop, 0.5f), whole (2 * v3Hop), upper (2 * v3Hop);
    float* ins[] = { in.data() };
    float* wholes[] = { whole.data() };
    float* uppers[] = { upper.data() };
    EXPECT_EQ (splitter->process (ins, wholes, uppers, v3Hop - 1, 0.0f), 0);
    // 511 + 1 frames complete one hop, so 512 come out. The next 511 give nothing again, which
    // shows that no input was left over.
    EXPECT_EQ (splitter->process (ins, wholes, uppers, 1, 0.0f), v3Hop);
    EXPECT_EQ (splitter->process (ins, wholes, uppers, v3Hop - 1, 0.0f), 0);
}

struct V3OrderCase
{
    int requested;
    int order;
};

class CFFTSplitV3OrderTest : public ::testing::TestWithParam<V3OrderCase>
{
};

TEST_P (CFFTSplitV3OrderTest, ClampsTheOrderAndReportsTheLifterLength)
{
    auto splitter = makeV3Splitter (1);
    splitter->setEnvelopeOrder (GetParam().requested);
    EXPECT_EQ (splitter->getEnvelopeOrder(), GetParam().order);
    EXPECT_EQ (splitter->getLifterLength(), 2 * GetParam().order);
}

// With a frame of 1024 the order is held between 16 and 1024 / 4 = 256: 8 is raised, 10000 is
// lowered and 100 passes unchanged.
INSTANTIATE_TEST_SUITE_P (Orders, CFFTSplitV3OrderTest,
                          ::testing::Values (V3OrderCase { 8, 16 }, V3OrderCase { 10000, 256 }, V3OrderCase { 100, 100 }));

// With a frame of 32 the upper limit, 32 / 4 = 8, lies below the lower limit of 16. The expected 8
// fixes the precedence: applying the lower limit last would give 16.
TEST (CFFTSplitV3Test, AQuarterFrameBelowSixteenWinsTheOrderClamp)
{
    CFFTSplitV3* created = nullptr;
    ASSERT_EQ (createBandSplitterV3 (&created, v3Rate, 1, 1500.0f, 32, 0), DspStatus::ok);
    std::unique_ptr<CFFTSplitV3> splitter (created);
    splitter->setEnvelopeOrder (100);
    EXPECT_EQ (splitter->getEnvelopeOrder(), 8);
}

TEST (CFFTSplitV3Test, ResetRestoresTheFormantFactor)
{
    auto splitter = makeV3Splitter (1);
    splitter->setFormantFactor (0.7f);
    EXPECT_FLOAT_EQ (splitter->getFormantFactor(), 0.7f);
    splitter->reset();
    EXPECT_FLOAT_EQ (splitter->getFormantFactor(), 1.0f);
    EXPECT_EQ (splitter->getHop(), v3Hop);
}

struct HostileFormant
{
    const char* name;
    float factor;
};

class CFFTSplitV3HostileFormant : public ::testing::TestWithParam<HostileFormant>
{
};

// GoogleTest puts this into the test name, so the names must be unique and alphanumeric.
std::string hostileName (const ::testing::TestParamInfo<HostileFormant>& info)
{
    return info.param.name;
}

// A refused factor must not reach the warp: the bands stay those of the factor set before.
TEST_P (CFFTSplitV3HostileFormant, IsRefusedAndTheOldFactorStays)
{
    const int length = 24 * v3Hop;
    const Channels input { v3test::whiteNoise (length, 41) };
    auto reference = makeV3Splitter (1);
    auto splitter = makeV3Splitter (1);
    ASSERT_EQ (reference->setFormantFactor (1.25f), DspStatus::ok);
    ASSERT_EQ (splitter->setFormantFactor (1.25f), DspStatus::ok);
    EXPECT_EQ (splitter->setFormantFactor (GetParam().factor), DspStatus::badArgument);
    EXPECT_EQ (splitter->getFormantFactor(), 1.25f);
    const auto expected = psolatest::runSplitter (*reference, input, v3Hop);
    const auto bands = psolatest::runSplitter (*splitter, input, v3Hop);
    // Exact equality works because both splitters do the same arithmetic on the same input. It
    // also fails on a NaN in the bands, since NaN never equals itself.
    EXPECT_EQ (bands.first, expected.first);
    EXPECT_EQ (bands.second, expected.second);
}

// NaN makes a test such as factor <= 0 false and positive infinity passes factor > 0, so neither
// is caught by a plain sign check.
INSTANTIATE_TEST_SUITE_P (Values, CFFTSplitV3HostileFormant,
                          ::testing::Values (HostileFormant { "Zero", 0.0f }, HostileFormant { "NegativeZero", -0.0f },
                                             HostileFormant { "Negative", -1.25f },
                                             HostileFormant { "NotANumber", std::numeric_limits<float>::quiet_NaN() },
                                             HostileFormant { "Infinite", std::numeric_limits<float>::infinity() },
                                             HostileFormant { "NegativeInfinite", -std::numeric_limits<float>::infinity() }),
                          hostileName);
} // namespace
