/*
 * Checks a streaming multichannel resampler whose factor is the number of input frames per output
 * frame. The signal tests go through resampleInBlocks, which cuts the input into blocks, joins the
 * outputs and compares the two channels on the way, so the read position and the history must
 * survive from call to call. Expected waveforms are the input taken at k * factor - delayFrames.
 * The remaining tests drive the object directly to fix its refusals, its behaviour without memory,
 * its reset and its freedom from allocation while processing.
 */
#include "dsp/stretch/resample/CFastResample.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Fixed, and printed with the failures, so that a failing noise signal can be made again.
constexpr unsigned testSeed = 20261214u;

// The generator's raw sequence is set by the C++ standard but the distribution's algorithm is not,
// so the samples may differ between standard libraries. Tests should compare against this vector,
// not against stored values.
std::vector<float> noise (size_t frames, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> v (frames);
    for (auto& x : v)
        x = uniform (random);
    return v;
}

// Runs `input` through a fresh stereo resampler in blocks of blockSize (channel 1 = -channel 0)
// and returns channel 0's output.
std::vector<float> resampleInBlocks (const std::vector<float>& input, int blockSize, float factor)
{
    CFastResample resampler (2, 4096, CFastResample::windowedSinc);
    EXPECT_EQ (resampler.init(), DspStatus::ok);
    std::vector<float> result;
    // Room for the largest single call made here: 2048 frames at factor 0.5 give 4096 outputs. A
    // larger block or a smaller factor has to stay within 8192.
    std::vector<float> outLeft (8192), outRight (8192);
    for (size_t start = 0; start < input.size(); start += size_t (blockSize))
    {
        const int frames = static_cast<int> (std::min (input.size() - start, size_t (blockSize)));
        std::vector<float> left (input.begin() + long (start), input.begin() + long (start) + frames);
        std::vector<float> right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            right[i] = -left[i];
        float* in[2] = { left.data(), right.data() };
        float* out[2] = { outLeft.data(), outRight.data() };
        const int written = resampler.process (in, frames, out, factor);
        EXPECT_GE (written, 0);
        // Negating the input flips only the sign of each product and sum, so the channels must
        // agree exactly. Any leak between them or any difference in their read positions breaks
        // this.
        for (int i = 0; i < written; ++i)
            EXPECT_EQ (outRight[size_t (i)], -outLeft[size_t (i)]);
        result.insert (result.end(), outLeft.begin(), outLeft.begin() + written);
    }
    return result;
}

TEST (FastResample, FactorOneIsTheInputDelayedBitExact)
{
    constexpr size_t delay = CFastResample::delayFrames;
    const auto input = noise (1000, testSeed);
    const auto output = resampleInBlocks (input, 128, 1.0f);
    ASSERT_EQ (output.size(), input.size()) << "seed " << testSeed;
    for (size_t i = 0; i < delay; ++i)
        EXPECT_EQ (output[i], 0.0f);
    // At factor 1 the read position stays on whole input frames, so samples have to pass through
    // unchanged; hence equality and no tolerance.
    for (size_t i = delay; i < output.size(); ++i)
        ASSERT_EQ (output[i], input[i - delay]) << "frame " << i << ", seed " << testSeed;
}

struct CountCase
{
    float factor;
    int expected;
};

class FastResampleCounts : public ::testing::TestWithParam<CountCase>
{
};

TEST_P (FastResampleCounts, OutputCountOfOneHundredFrames)
{
    // Only the count matters, so a constant signal will do. Factor 4 reads one output per four
    // inputs: 100 / 4 = 25.
    EXPECT_EQ (resampleInBlocks (std::vector<float> (100, 0.25f), 100, GetParam().factor).size(),
               size_t (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Factors, FastResampleCounts,
                          ::testing::Values (CountCase { 2.0f, 50 }, CountCase { 0.5f, 200 }, CountCase { 1.0f, 100 },
                                             CountCase { 4.0f, 25 }, CountCase { 0.25f, 400 }));

class FastResampleBlocks : public ::testing::TestWithParam<float>
{
};

TEST_P (FastResampleBlocks, OneCallAndBlocksOfSevenGiveIdenticalOutput)
{
    const auto input = noise (2048, testSeed + 1);
    const auto whole = resampleInBlocks (input, 2048, GetParam());
    // 2048 is 292 blocks of 7 and one of 4, so block edges fall at many different read positions.
    // A fraction lost or rounded differently at an edge would shift the later outputs.
    const auto blocks = resampleInBlocks (input, 7, GetParam());
    EXPECT_EQ (whole, blocks) << "factor " << GetParam() << ", seed " << testSeed + 1;
    // For most factors the quotient is not whole, for example 2048 / 3.3 = 620.6, so the count may
    // be off by up to one.
    EXPECT_NEAR (double (whole.size()), 2048.0 / GetParam(), 1.0);
}

INSTANTIATE_TEST_SUITE_P (Factors, FastResampleBlocks,
                          ::testing::Values (0.5f, 0.9f, 1.0f, 1.0594631f, 1.37f, 2.0f, 3.3f));

TEST (FastResample, InterpolatesASlowSineClosely)
{
    // A well-oversampled sine comes out to a few parts in ten thousand.
    const double w = twoPi<double> * 200.0 / 44100.0;
    std::vector<float> input (4096);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = float (std::sin (w * n));
    const float factor = 1.2599f;
    const auto output = resampleInBlocks (input, 256, factor);
    // The first outputs still read the silent history before the input, where the sine formula
    // does not hold.
    for (size_t k = 10; k < output.size(); ++k)
    {
        const double position = double (k) * double (factor) - CFastResample::delayFrames;
        ASSERT_NEAR (output[k], std::sin (w * position), 5e-4) << "output " << k;
    }
}

struct ResampledTone
{
    double hz;
    float factor;
};

class FastResampleTones : public ::testing::TestWithParam<ResampledTone>
{
};

// Near a factor of 1 the read position rests between two input samples for thousands of frames
// (the engines' drift correction), and the interpolation acts as a fractional delay there: a
// high tone keeps its level and its waveform at every fraction, where a four-point cubic dulled
// it half-way between samples.
TEST_P (FastResampleTones, HighTonesKeepTheirLevelBetweenSamples)
{
    const double w = twoPi<double> * GetParam().hz / 44100.0;
    std::vector<float> input (24000);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = float (std::sin (w * double (n)));
    // At 1.0003 the fraction moves by 0.0003 per output and passes through a whole sample in about
    // 3300 outputs. The 24000 input frames therefore hold about seven full sweeps.
    const float factor = GetParam().factor;
    const auto output = resampleInBlocks (input, 512, factor);
    double power = 0.0, error = 0.0;
    size_t count = 0;
    // Both ends are left out. Adding 64 to k, instead of subtracting it from the unsigned size,
    // keeps the bound from wrapping round when the output is short.
    for (size_t k = 64; k + 64 < output.size(); ++k, ++count)
    {
        const double expected = std::sin (w * (double (k) * double (factor) - CFastResample::delayFrames));
        power += double (output[k]) * output[k];
        error = std::max (error, std::abs (double (output[k]) - expected));
    }
    // A sine of amplitude 1 has a mean square of 0.5, so doubling the mean gives 1, which is 0 dB.
    // The peak error below also catches a shift in time, which leaves the level unchanged.
    EXPECT_NEAR (10.0 * std::log10 (2.0 * power / double (count)), 0.0, 0.2) << GetParam().hz << " Hz";
    EXPECT_LT (error, 0.03) << GetParam().hz << " Hz";
}

// Factors that sweep every fraction slowly (1.0003, 0.9997), and one that alternates between
// whole and half-sample positions.
INSTANTIATE_TEST_SUITE_P (Tones, FastResampleTones,
                          ::testing::Values (ResampledTone { 5000.0, 1.0003f }, ResampledTone { 10000.0, 0.9997f }, ResampledTone { 16000.0, 1.0003f },
                                             ResampledTone { 16000.0, 0.5f }, ResampledTone { 16000.0, 0.9997f }));

TEST (FastResample, RefusesWhatItCannotProcess)
{
    // No init() here: an object that was only constructed must refuse to process.
    CFastResample unready (1, 16);
    std::vector<float> samples (32, 0.0f);
    float* channel = samples.data();
    EXPECT_EQ (unready.process (&channel, 4, &channel, 1.0f), -1);

    CFastResample resampler (1, 16);
    ASSERT_EQ (resampler.init(), DspStatus::ok);
    EXPECT_EQ (resampler.process (&channel, 17, &channel, 1.0f), -1);
    EXPECT_EQ (resampler.process (&channel, -1, &channel, 1.0f), -1);
    // NaN and infinity are listed because a plain test for factor <= 0 lets both through.
    for (const float factor : { 0.0f, -1.0f, NAN, INFINITY })
        EXPECT_EQ (resampler.process (&channel, 4, &channel, factor), -1) << factor;
    // A block of exactly the capacity is accepted, and the refusals before it have not changed the
    // number of outputs.
    EXPECT_EQ (resampler.process (&channel, 16, &channel, 1.0f), 16);

    EXPECT_EQ (CFastResample (0, 16).init(), DspStatus::badChannelCount);
    // 49 is one above the largest channel count.
    EXPECT_EQ (CFastResample (49, 16).init(), DspStatus::badChannelCount);
    EXPECT_EQ (CFastResample (1, 0).init(), DspStatus::badArgument);
    EXPECT_EQ (CFastResample (1, 16, 0).init(), DspStatus::badArgument);
}

TEST (FastResample, OutOfMemoryAtInitIsReportedAndProcessRefuses)
{
    CFastResample resampler (2, 4096);
    int status = DspStatus::ok;
    {
        // The inner scope ends the failing allocations before the vector below needs memory of its
        // own.
        vendril::test::ScopedFailingAllocations failing;
        status = resampler.init();
    }
    EXPECT_EQ (status, DspStatus::outOfMemory);
    std::vector<float> samples (8);
    float* channels[2] = { samples.data(), samples.data() };
    EXPECT_EQ (resampler.process (channels, 4, channels, 1.0f), -1);
}

TEST (FastResample, SetCapacityReallocatesAndResetClearsHistory)
{
    CFastResample resampler (1, 16);
    // setCapacity() is called without init() and still leaves the resampler ready to process.
    ASSERT_EQ (resampler.setCapacity (64), DspStatus::ok);
    EXPECT_EQ (resampler.getCapacity(), 64);
    std::vector<float> ones (64, 1.0f), out (128);
    float* in = ones.data();
    float* o = out.data();
    EXPECT_EQ (resampler.process (&in, 64, &o, 1.0f), 64);
    resampler.reset();
    // Without the reset, out[0] would be a 1 left from the first call. After it, the first input
    // frame appears only delayFrames later.
    EXPECT_EQ (resampler.process (&in, 64, &o, 1.0f), 64);
    EXPECT_EQ (out[0], 0.0f); // the history was cleared
    EXPECT_EQ (out[CFastResample::delayFrames], 1.0f);
}

TEST (FastResample, ProcessDoesNotAllocate)
{
    CFastResample resampler (2, 4096);
    ASSERT_EQ (resampler.init(), DspStatus::ok);
    // Factor 0.5 gives the most outputs, 4096 / 0.5 = 8192 per channel, which fits in 8200.
    std::vector<float> left (4096, 0.5f), right (4096, 0.5f), outLeft (8200), outRight (8200);
    float* in[2] = { left.data(), right.data() };
    float* out[2] = { outLeft.data(), outRight.data() };
    // Counting starts after init() and after the buffers are made, so only process() and reset()
    // are measured.
    vendril::test::ScopedAllocationCount count;
    for (const float factor : { 0.5f, 1.0f, 1.5f })
        resampler.process (in, 4096, out, factor);
    resampler.reset();
    EXPECT_EQ (count.count(), 0u);
}
} // namespace
