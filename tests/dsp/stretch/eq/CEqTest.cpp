/*
 * Checks second-order filters made by createCeq in three ways: by measured gain, by sample-exact
 * pass-through and by refusal of unsupported types. The gain tests run a sine through a new filter
 * and compare its level with a closed-form magnitude. The other tests compare buffers or returned
 * status directly, covering both the planar and the interleaved entry points, in place and out of
 * place.
 */
#include "dsp/stretch/eq/CEq.h"
#include "dsp/kernels/DspStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// The Butterworth biquads of the pitch tracker's pre-processing: their response against the
// bilinear Butterworth magnitude, the bypass rules and the refused types.
namespace
{
constexpr float eqRate = 11025.0f;

// The caller owns the filter: the raw pointer from the factory goes straight into the unique_ptr.
std::unique_ptr<hSOLOIST::CEqIf> makeEq (int type, float hz)
{
    hSOLOIST::CEqIf* made = nullptr;
    EXPECT_EQ (createCeq (&made, eqRate, 1, type), DspStatus::ok);
    made->setParameters (hz, 0.0f, 0.7071f);
    return std::unique_ptr<hSOLOIST::CEqIf> (made);
}

// |H|² of the bilinear Butterworth of second order: 1 / (1 + (w / wc)^±4) in pre-warped frequency.
double butterworthDb (int type, double corner, double hz)
{
    // At the corner the ratio is 1, so both types give -10 log10(2), about -3.01 dB. For a 500 Hz
    // high-pass at 150 Hz the ratio is about 0.298, its power of -4 about 127, and the result
    // about -21.1 dB.
    const double ratio = std::tan (M_PI * hz / eqRate) / std::tan (M_PI * corner / eqRate);
    const double power = type == hSOLOIST::butterworthLowPass ? std::pow (ratio, 4.0) : std::pow (ratio, -4.0);
    return -10.0 * std::log10 (1.0 + power);
}

// Gain of the filter on a sine after it settled, from the projection on sine and cosine.
double measuredDb (hSOLOIST::CEqIf& eq, double hz)
{
    // 44100 samples last 4 s at this rate, so a whole-numbered frequency completes whole cycles
    // and the sine and cosine sums stay independent. The square of length still fits a 32-bit int;
    // from 46341 on it would overflow.
    const int settle = 4096, length = 44100;
    std::vector<float> x (settle + length);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (std::sin (2.0 * M_PI * hz * static_cast<double> (i) / eqRate));
    float* data = x.data();
    eq.process (&data, &data, static_cast<int> (x.size()));
    double s = 0, c = 0;
    for (int i = settle; i < settle + length; ++i)
    {
        s += x[static_cast<size_t> (i)] * std::sin (2.0 * M_PI * hz * i / eqRate);
        c += x[static_cast<size_t> (i)] * std::cos (2.0 * M_PI * hz * i / eqRate);
    }
    // A sine of amplitude A gives s² + c² = (A · length / 2)² whatever its phase, so the filter's
    // phase shift does not affect the gain.
    return 10.0 * std::log10 ((s * s + c * c) / (length * length / 4.0));
}

struct ResponseCase
{
    int type;
    float corner;
};

class CEqResponseTest : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (CEqResponseTest, MatchesTheButterworthMagnitude)
{
    const ResponseCase c = GetParam();
    for (const double hz : { 150.0, 700.0, 2000.0, 3500.0, 4700.0 })
    {
        // A new filter for each frequency keeps the previous sine's state out of the measurement.
        auto eq = makeEq (c.type, c.corner);
        EXPECT_NEAR (measuredDb (*eq, hz), butterworthDb (c.type, c.corner, hz), 0.05) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Corners, CEqResponseTest,
                          ::testing::Values (ResponseCase { hSOLOIST::butterworthLowPass, 4000.0f },
                                             ResponseCase { hSOLOIST::butterworthHighPass, 500.0f }));

TEST (CEqTest, CornersOutsideTheDesignRangeBypass)
{
    std::vector<float> x (300);
    // The 0.25 offset gives the signal a constant part, which an active high-pass would remove.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (std::sin (0.37 * static_cast<double> (i))) + 0.25f;
    const std::vector<float> original = x;

    // 30 Hz at 11025 Hz is f = 0.00272 < 0.01; 5000 Hz is f = 0.4535 > 0.45.
    for (const auto& [type, hz] : { std::pair { hSOLOIST::butterworthHighPass, 30.0f }, std::pair { hSOLOIST::butterworthLowPass, 5000.0f } })
    {
        auto eq = makeEq (type, hz);
        // Filled with -7, a value the input never takes, so an output left unwritten fails the
        // comparison.
        std::vector<float> copy (x.size(), -7.0f);
        const float* in = x.data();
        float* out = copy.data();
        eq->processInterleaved (in, out, static_cast<int> (x.size()));
        EXPECT_EQ (copy, original);
        float* inPlace = x.data();
        eq->process (&inPlace, &inPlace, static_cast<int> (x.size()));
        EXPECT_EQ (x, original);
    }
}

TEST (CEqTest, InterleavedChannelsAreFilteredApart)
{
    hSOLOIST::CEqIf* made = nullptr;
    ASSERT_EQ (createCeq (&made, eqRate, 2, hSOLOIST::butterworthLowPass), DspStatus::ok);
    std::unique_ptr<hSOLOIST::CEqIf> stereo (made);
    stereo->setParameters (1000.0f, 0.0f, 0.7071f);
    auto mono = makeEq (hSOLOIST::butterworthLowPass, 1000.0f);

    // The right channel stays silent, so anything leaking from the left shows up there.
    std::vector<float> left (64), interleaved (128, 0.0f), expected (64);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<float> ((i * 37) % 11) - 5.0f;
        interleaved[2 * i] = left[i];
    }
    stereo->processInterleaved (interleaved.data(), interleaved.data(), 64);
    const float* in = left.data();
    float* out = expected.data();
    mono->processInterleaved (in, out, 64);
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_FLOAT_EQ (interleaved[2 * i], expected[i]);
        EXPECT_LT (std::fabs (interleaved[2 * i + 1]), 1e-20f);
    }
}

TEST (CEqTest, RefusesTypesOtherThanTheButterworthPair)
{
    for (const int type : { -1, 0, 1, 2, 5, 9 })
    {
        // Starts as a non-null dummy that is never dereferenced, so the null check proves the
        // factory cleared it.
        hSOLOIST::CEqIf* made = reinterpret_cast<hSOLOIST::CEqIf*> (&made);
        EXPECT_EQ (createCeq (&made, eqRate, 1, type), DspStatus::badArgument) << type;
        EXPECT_EQ (made, nullptr);
    }
}
} // namespace
