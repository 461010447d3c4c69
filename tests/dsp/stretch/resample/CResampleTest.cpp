/*
 * Checks the resamplers that openResampler creates for float and 16-bit samples. process() takes x
 * and y as the input and output rates, so the ratio is y / x and the engines' way of calling is x
 * = factor, y = 1. The first call holds back a half length of frames, which the accounting tests
 * follow through later calls, while the signal tests use stream() to join the blocks and then
 * measure level, residue and aliasing. The last tests cover refusals, reset and allocation. Each
 * resampler is owned by a ResamplerPtr, which closes it.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/resample/CResampleFloat.h"
#include "dsp/stretch/resample/CResampleInt.h"
#include "dsp/stretch/resample/ResamplerFactory.h"
#include "tests/dsp/stretch/support/SineFit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct ResamplerDeleter
{
    // closeResampler wants the address of a pointer and sets that pointer to null. Here it gets
    // the address of the deleter's own copy, so the null goes no further.
    void operator() (CResampleBase* r) const { closeResampler (&r); }
};
using ResamplerPtr = std::unique_ptr<CResampleBase, ResamplerDeleter>;

ResamplerPtr open (int quality, int maxFrames, int channels, int type = resampleFloatType)
{
    CResampleBase* resampler = nullptr;
    EXPECT_EQ (openResampler (&resampler, quality, maxFrames, channels, type), DspStatus::ok);
    return ResamplerPtr (resampler);
}

// The frequency is in cycles per sample, that is hertz divided by the sample rate: 1000 Hz at
// 44100 is 1000.0 / 44100.0.
std::vector<float> sine (size_t frames, double cyclesPerSample, double amplitude = 0.5)
{
    std::vector<float> v (frames);
    for (size_t n = 0; n < frames; ++n)
        v[n] = float (amplitude * std::sin (twoPi<double> * cyclesPerSample * double (n)));
    return v;
}

// Feeds a mono signal in blocks and collects every output frame.
template <typename Sample>
std::vector<Sample> stream (CResampleBase& resampler, const std::vector<Sample>& input, int blockSize, float x, float y)
{
    // Sized for a full block at this ratio, so the shorter last block fits too. There is no
    // channel factor because the signal is mono.
    std::vector<Sample> result, out (size_t (resampler.getMaxOutputFrames (blockSize, x, y)));
    for (size_t start = 0; start < input.size(); start += size_t (blockSize))
    {
        const int frames = int (std::min (input.size() - start, size_t (blockSize)));
        const int written = resampler.process (input.data() + start, out.data(), x, y, 1, frames);
        EXPECT_GE (written, 0);
        // A refused call returns -1; the max() then makes the range empty instead of letting it
        // end before it begins.
        result.insert (result.end(), out.begin(), out.begin() + std::max (written, 0));
    }
    return result;
}

// ---- Creation ------------------------------------------------------------------------------------

struct OpenCase
{
    int quality, maxFrames, channels, type, expected;
};

class ResamplerCreation : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P (ResamplerCreation, ChecksEveryArgument)
{
    const auto& c = GetParam();
    // A non-null start value shows that a refused open really writes null and does not just leave
    // the pointer alone.
    CResampleBase* resampler = reinterpret_cast<CResampleBase*> (0x1);
    EXPECT_EQ (openResampler (&resampler, c.quality, c.maxFrames, c.channels, c.type), c.expected);
    EXPECT_EQ (resampler == nullptr, c.expected != DspStatus::ok);
    // In the refused cases the pointer is already null, and closing must still report ok.
    EXPECT_EQ (closeResampler (&resampler), DspStatus::ok);
    EXPECT_EQ (resampler, nullptr);
}

// The cases sit on the edges: quality 1 and 120 pass while 0 and 121 fail, and 49 channels is one
// too many.
INSTANTIATE_TEST_SUITE_P (Arguments, ResamplerCreation,
                          ::testing::Values (OpenCase { 3, 1024, 2, resampleFloatType, DspStatus::ok },
                                             OpenCase { 1, 1024, 2, resampleFloatType, DspStatus::ok },
                                             OpenCase { 120, 1024, 2, resampleFloatType, DspStatus::ok },
                                             OpenCase { 3, 1024, 2, resampleIntType, DspStatus::ok },
                                             OpenCase { 0, 1024, 2, resampleFloatType, DspStatus::badArgument },
                                             OpenCase { 121, 1024, 2, resampleFloatType, DspStatus::badArgument },
                                             OpenCase { 3, 1024, 2, 2, DspStatus::badArgument },
                                             OpenCase { 3, 0, 2, resampleFloatType, DspStatus::badArgument },
                                             OpenCase { 3, 1024, 0, resampleFloatType, DspStatus::badChannelCount },
                                             OpenCase { 3, 1024, 49, resampleFloatType, DspStatus::badChannelCount }));

TEST (ResamplerCreationMemory, OutOfMemoryIsReportedAndLeavesNothing)
{
    for (const int type : { int (resampleFloatType), int (resampleIntType) })
    {
        CResampleBase* resampler = reinterpret_cast<CResampleBase*> (0x1);
        int status = DspStatus::ok;
        {
            vendril::test::ScopedFailingAllocations failing;
            // Lack of memory has to come back as a status; an exception leaving openResampler
            // fails the test.
            EXPECT_NO_THROW (status = openResampler (&resampler, 3, 1024, 2, type));
        }
        EXPECT_EQ (status, DspStatus::outOfMemory);
        EXPECT_EQ (resampler, nullptr);
    }
}

// ---- Frame accounting ----------------------------------------------------------------------------

TEST (SincResampler, FirstCallHoldsBackTheHalfLengthThenRatioOneGivesOneOutputPerInput)
{
    for (const int quality : { 3, 5 })
    {
        auto resampler = open (quality, 256, 1);
        // Quality 3 gives 8 and quality 5 gives 12, both at ratio 1.
        const int halfLength = 2 * quality + 2;
        EXPECT_EQ (resampler->getHalfLength(), halfLength);
        std::vector<float> in (100, 0.1f), out (200);
        // An output needs input on both sides, so the newest frames cannot be used up yet: at
        // quality 3 the 100 frames give 92 outputs.
        EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 1.0f, 1, 100), 100 - halfLength);
        // The frames are held back only once. After that each new frame completes one output,
        // whatever the block size.
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 1.0f, 1, 100), 100);
        EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 1.0f, 1, 7), 7);
    }
}

TEST (SincResampler, InputNeedBeforeTheFirstCallCoversTheHeldBackHalfLength)
{
    auto resampler = open (3, 1024, 1);
    EXPECT_EQ (resampler->getInputFramesNeeded (128, 1.0f, 1.0f), 128 + 8);
    // Asking for no output needs no input, not the 8 frames of the half length.
    EXPECT_EQ (resampler->getInputFramesNeeded (0, 1.0f, 1.0f), 0);
    EXPECT_EQ (resampler->getInputFramesNeeded (128, NAN, 1.0f), -1);
}

class SincResamplerNeeds : public ::testing::TestWithParam<float>
{
};

TEST_P (SincResamplerNeeds, ThePredictedInputYieldsTheOutputsAndOneFrameLessDoesNot)
{
    // x = input frames per output frame, y = 1: the engines' way of calling.
    const float factor = GetParam();
    auto resampler = open (3, 4096, 1);
    // The probe receives the same frames as the resampler, only cut differently, so both have the
    // same history at the start of each round.
    auto probe = open (3, 4096, 1);
    std::vector<float> in (4096, 0.25f), out (size_t (resampler->getMaxOutputFrames (4096, factor, 1.0f)));
    // The largest request, 512 outputs, comes to about 4096 input frames at factor 8, which is the
    // whole capacity. It must not come first, because the held-back half length would be added to
    // it.
    for (const int wanted : { 128, 1, 77, 512, 128, 300 })
    {
        const int need = resampler->getInputFramesNeeded (wanted, factor, 1.0f);
        ASSERT_GE (need, 0);
        if (need > 0)
        {
            // The same history with one frame less falls short.
            EXPECT_LT (probe->process (in.data(), out.data(), factor, 1.0f, 1, need - 1), wanted) << wanted;
            // The missing frame follows here, so the probe has taken need frames in total and is
            // level with the resampler again.
            probe->process (in.data(), out.data(), factor, 1.0f, 1, 1);
        }
        else
        {
            // The resampler also gets a call with zero frames below, so the probe makes the same
            // one to stay in step.
            probe->process (in.data(), out.data(), factor, 1.0f, 1, 0);
        }
        const int produced = resampler->process (in.data(), out.data(), factor, 1.0f, 1, need);
        EXPECT_GE (produced, wanted) << "factor " << factor << ", wanted " << wanted;
        // One input frame can complete several outputs at once. At factor 0.25 that allows up to 4
        // too many, at factor 8 only 1.
        EXPECT_LE (produced, wanted + int (std::ceil (1.0f / factor))) << "factor " << factor;
    }
}

INSTANTIATE_TEST_SUITE_P (Factors, SincResamplerNeeds,
                          ::testing::Values (0.25f, 0.5f, 0.9187f, 1.0f, 1.0594631f, 2.0f, 4.0f, 8.0f));

// ---- Signal quality ------------------------------------------------------------------------------

TEST (SincResampler, RatioOneHasNoLatencyAndTheDocumentedGain)
{
    auto resampler = open (3, 512, 1);
    const double cycles = 1000.0 / 44100.0;
    const auto input = sine (8192, cycles);
    const auto output = stream (*resampler, input, 512, 1.0f, 1.0f);
    // 8192 inputs less the 8 held back leave 8184 outputs.
    ASSERT_GT (output.size(), 8000u);
    // Output n is compared with input n: the held-back frames make outputs come later in the calls
    // but do not shift the signal. The first 64 are skipped because the filter still reaches into
    // the silence before the input.
    for (size_t n = 64; n < output.size(); ++n)
        ASSERT_NEAR (output[n], 0.99 * input[n], 2e-3) << n;
}

struct ConversionCase
{
    const char* name;
    double inputRate, outputRate, toneHz;
    double maxSpuriousDb; // residual beside the expected tone, relative to it
};

class SincResamplerConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P (SincResamplerConversion, SpuriousProductsStayBelowTheRecordedLevel)
{
    const auto& c = GetParam();
    auto resampler = open (3, 1024, 1);
    const auto output = stream (*resampler, sine (44100, c.toneHz / c.inputRate), 1024, float (c.inputRate),
                                float (c.outputRate));
    // The tone keeps its frequency in hertz, so its step per sample is taken at the output rate.
    // The fit starts at output 256, after the onset.
    const auto fit = stretchtest::fitSine (output, 256, twoPi<double> * c.toneHz / c.outputRate);
    // The factor sqrt(2) turns the residual's RMS into the amplitude of a sine of equal power, so
    // that it compares with the fitted amplitude. At 0.495, a limit of -70 dB allows an RMS of
    // about 0.00011.
    const double spuriousDb = 20.0 * std::log10 (fit.residualRms * std::sqrt (2.0) / fit.amplitude);
    RecordProperty ("spuriousDb", std::to_string (spuriousDb));
    std::printf ("%s: spurious products %.1f dB below the tone\n", c.name, -spuriousDb);
    // sine() has amplitude 0.5 by default and the resampler's gain is 0.99, which makes 0.495.
    EXPECT_NEAR (fit.amplitude, 0.5 * 0.99, 0.01);
    EXPECT_LT (spuriousDb, c.maxSpuriousDb);
}

INSTANTIATE_TEST_SUITE_P (Rates, SincResamplerConversion,
                          ::testing::Values (ConversionCase { "up44100to48000", 44100, 48000, 1000, -70 },
                                             ConversionCase { "down44100to11025", 44100, 11025, 1000, -70 },
                                             ConversionCase { "down48000to44100", 48000, 44100, 1000, -70 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SincResampler, ToneAboveTheNewNyquistIsSuppressed)
{
    auto resampler = open (3, 1024, 1);
    // Half of 11025 is 5512.5 Hz, so an 8000 Hz tone cannot be represented and what gets through
    // folds to 11025 - 8000 = 3025 Hz.
    const auto output = stream (*resampler, sine (44100, 8000.0 / 44100.0), 1024, 44100.0f, 11025.0f);
    double energy = 0;
    for (size_t n = 256; n < output.size(); ++n)
        energy += double (output[n]) * output[n];
    // Relative to the input's amplitude of 0.5: the -25 dB limit stands for a remaining amplitude
    // of about 0.028.
    const double rmsDb = 20.0 * std::log10 (std::sqrt (energy / double (output.size() - 256)) * std::sqrt (2.0) / 0.5);
    RecordProperty ("aliasDb", std::to_string (rmsDb));
    std::printf ("8 kHz tone at 44100 -> 11025: alias at %.1f dB\n", rmsDb);
    // Quality 3 keeps only three zero crossings per wing: a wide transition band (measured -28.6 dB).
    EXPECT_LT (rmsDb, -25.0);
}

class SincResamplerBlocks : public ::testing::TestWithParam<double>
{
};

TEST_P (SincResamplerBlocks, BlocksOfSevenFollowOneCallWithinRounding)
{
    const float x = 1.0f, y = float (GetParam());
    const auto input = sine (3000, 0.013);
    auto whole = open (3, 4096, 1);
    auto pieces = open (3, 4096, 1);
    const auto a = stream (*whole, input, 3000, x, y);
    const auto b = stream (*pieces, input, 7, x, y);
    // The two ways of cutting the input may end with different counts, so only the outputs that
    // both have are compared.
    ASSERT_GE (b.size(), a.size());
    for (size_t n = 0; n < a.size(); ++n)
        ASSERT_NEAR (a[n], b[n], 1e-5f) << "output " << n << ", ratio " << y;
}

INSTANTIATE_TEST_SUITE_P (Ratios, SincResamplerBlocks, ::testing::Values (0.37, 0.5, 1.0, 1.0884, 2.5));

TEST (SincResampler, InterleavedChannelsStaySeparate)
{
    auto resampler = open (3, 512, 2);
    std::vector<float> in (2 * 512), out (2 * size_t (resampler->getMaxOutputFrames (512, 1.0f, 1.2f)));
    for (int block = 0; block < 4; ++block)
    {
        for (size_t n = 0; n < 512; ++n)
        {
            // The phase runs on over the blocks, so the left channel is one continuous sine beside
            // a right channel of exact zeros. Any mixing or slip in the interleaving gives a
            // non-zero right sample.
            in[2 * n] = std::sin (0.01f * float (n + 512 * size_t (block)));
            in[2 * n + 1] = 0.0f;
        }
        const int written = resampler->process (in.data(), out.data(), 1.0f, 1.2f, 2, 512);
        for (int k = 0; k < written; ++k)
            ASSERT_EQ (out[2 * size_t (k) + 1], 0.0f);
    }
}

TEST (SincResampler, GrowingHalfLengthWhenTheRatioDropsKeepsTheStreamGoing)
{
    auto resampler = open (3, 1024, 1);
    const auto input = sine (1024, 100.0 / 44100.0);
    std::vector<float> out (4096);
    EXPECT_GT (resampler->process (input.data(), out.data(), 1.0f, 1.0f, 1, 1024), 0);
    const int before = resampler->getHalfLength();
    // Four input frames per output need a wider filter, so the half length grows in the middle of
    // the stream. 1024 / 4 gives about 256 outputs, and the limit of 200 leaves room for the extra
    // frames held back.
    const int written = resampler->process (input.data(), out.data(), 4.0f, 1.0f, 1, 1024);
    EXPECT_GT (resampler->getHalfLength(), before);
    EXPECT_GT (written, 200);
    // The same block was sent twice, so the tone jumps from about 0.45 to 0 at the join. The check
    // is therefore a bound slightly above the amplitude of 0.5 and not a comparison of waveforms.
    for (int k = 0; k < written; ++k)
        ASSERT_LT (std::abs (out[size_t (k)]), 0.6f);
}

TEST (SincResampler, IntegerVariantTracksTheFloatVariant)
{
    auto floats = open (3, 1024, 1, resampleFloatType);
    auto ints = open (3, 1024, 1, resampleIntType);
    const auto input = sine (8192, 440.0 / 44100.0, 0.7);
    std::vector<std::int16_t> input16 (input.size());
    std::vector<float> inputQuantised (input.size());
    for (size_t n = 0; n < input.size(); ++n)
    {
        input16[n] = std::int16_t (std::lround (input[n] * 32767.0f));
        // The float resampler gets the rounded samples in the same 16-bit units. The rounding of
        // the input is then common to both, and the tolerance of 8 steps covers only their
        // arithmetic.
        inputQuantised[n] = float (input16[n]);
    }
    const auto a = stream (*floats, inputQuantised, 1024, 44100.0f, 48000.0f);
    const auto b = stream (*ints, input16, 1024, 44100.0f, 48000.0f);
    ASSERT_EQ (a.size(), b.size());
    for (size_t n = 0; n < a.size(); ++n)
        ASSERT_NEAR (double (b[n]), double (a[n]), 8.0) << n; // Q15 taps, truncated partial sums
}

TEST (SincResampler, RefusesCallsItCannotServeWithoutConsumingAnything)
{
    // Opened for 256 frames and two channels, so 257 frames, one channel, 16-bit samples and a
    // null input each break a different condition.
    auto resampler = open (3, 256, 2);
    std::vector<float> in (2 * 512, 0.5f), out (2 * 2048);
    std::vector<std::int16_t> in16 (512), out16 (512);
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 1.0f, 2, 257), -1);
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 1.0f, 1, 100), -1);
    EXPECT_EQ (resampler->process (in.data(), out.data(), NAN, 1.0f, 2, 100), -1);
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 0.0f, 2, 100), -1);
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, -1.0f, 2, 100), -1);
    const float tooSmall = float (resampler->getMinRatio() * 0.9);
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, tooSmall, 2, 100), -1);
    // Above the largest ratio the outputs could not even be counted (1e41 was once asked for).
    const float tooLarge = float (StretchLimits::maxResampleRatio * 1.01);
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, tooLarge, 2, 100), -1);
    // Here y is ordinary, but the ratio 1 / 1e-30 is far above the limit; it is the quotient that
    // has to be checked.
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0e-30f, 1.0f, 2, 100), -1);
    EXPECT_EQ (resampler->process (in16.data(), out16.data(), 1.0f, 1.0f, 2, 100), -1);
    EXPECT_EQ (resampler->process (nullptr, out.data(), 1.0f, 1.0f, 2, 100), -1);
    // Nothing was consumed: the first accepted call still holds back the half length.
    EXPECT_EQ (resampler->process (in.data(), out.data(), 1.0f, 1.0f, 2, 100), 100 - 8);
    // With the refused 0.9 above, 1.01 closes in on the smallest ratio from the other side. The
    // count may be 0 there, as long as the call is not refused.
    const float justEnough = float (resampler->getMinRatio() * 1.01);
    EXPECT_GE (resampler->process (in.data(), out.data(), 1.0f, justEnough, 2, 100), 0);
}

TEST (SincResampler, ResetRestartsLikeAFreshResampler)
{
    auto used = open (3, 1024, 1);
    auto fresh = open (3, 1024, 1);
    const auto input = sine (1024, 0.02);
    // Leaves a history and a read position behind for the reset to clear.
    stream (*used, input, 1024, 1.0f, 1.7f);
    used->reset();
    // Exact equality holds only because both streams use blocks of 100; different block sizes
    // agree just within rounding.
    EXPECT_EQ (stream (*used, input, 100, 1.0f, 1.7f), stream (*fresh, input, 100, 1.0f, 1.7f));
}

TEST (SincResampler, ProcessDoesNotAllocate)
{
    auto resampler = open (3, 1024, 2);
    std::vector<float> in (2 * 1024, 0.5f), out (2 * 4096);
    // Started after the resampler and the buffers exist. The ratio changes with every call and
    // drops to 0.25, so a growing filter must also make do with the memory taken at opening.
    vendril::test::ScopedAllocationCount count;
    for (const float y : { 1.0f, 0.5f, 2.0f, 0.25f })
        resampler->process (in.data(), out.data(), 1.0f, y, 2, 1024);
    resampler->getInputFramesNeeded (128, 1.5f, 1.0f);
    resampler->reset();
    EXPECT_EQ (count.count(), 0u);
}
} // namespace
