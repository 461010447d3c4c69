/*
 * Tests the engine that joins a splitter, a pitch analysis, a vocoder and a resampler, both
 * through its public interface and through the parts it exposes. One helper creates the engine and
 * sets its factors; another gives access to the concrete class, so that sizes, split frequency and
 * envelope order can be read directly. Signal tests feed sines or noise block by block and judge
 * alignment, gain, pitch, length or exact equality with a second engine. In each block the output
 * size is set first, because the returned need decides how much input process must get. Refused
 * calls are followed by a check that the earlier state still holds.
 */
#include "dsp/stretch/engines/pro/CkelvanePro.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/resample/CResampleBase.h"
#include "dsp/stretch/resample/ResamplerFactory.h"
#include "dsp/stretch/splitter/CFFTSplit.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/stretch/support/McEngineTestSupport.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace
{
using mctest::ProPtr;
using v3test::Channels;

ProPtr makePro (int mode, int channels, float stretch, float pitch, float rate = 44100.0f)
{
    // The factory hands back a raw pointer, and the ProPtr returned at the end takes ownership.
    // The pitch goes in by address because the setter may write to it; that write lands in this
    // function's own copy, so a test that wants the written value has to call the setter itself.
    CKelvaneProIf* engine = nullptr;
    EXPECT_EQ (makeProEngine (&engine, 128, channels, rate, mode), DspStatus::ok);
    EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    return ProPtr (engine);
}

// Only for engines whose real type is CkelvanePro, since the cast gives null for others. The
// reference is borrowed and ends with the ProPtr.
CkelvanePro& pro (ProPtr& engine)
{
    return *dynamic_cast<CkelvanePro*> (engine.get());
}

/** The offset (in frames, within +-range) at which `output` best matches `input`, by correlation. */
int bestOffset (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int range)
{
    // The sums are not normalised, so they rank offsets of one signal pair only. A positive result
    // means the output lags the input. The caller must keep from - range at 0 or above and to +
    // range within the output, because nothing is checked here. On equal sums the lowest offset
    // wins.
    int best = 0;
    double bestValue = -1e300;
    for (int offset = -range; offset <= range; ++offset)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double> (input[static_cast<size_t> (i)]) * output[static_cast<size_t> (i + offset)];
        if (sum > bestValue)
        {
            bestValue = sum;
            best = offset;
        }
    }
    return best;
}

/** The gain of a 1 kHz sine through the engines' sinc resampler alone, at ratio 1. */
double sincResamplerGain (const std::vector<float>& sine)
{
    CResampleBase* resampler = nullptr;
    const auto frames = static_cast<int> (sine.size());
    EXPECT_EQ (openResampler (&resampler, StretchLimits::resampleQuality, frames, 1, resampleFloatType), DspStatus::ok);
    std::vector<float> resampled (sine.size());
    const int produced = resampler->process (sine.data(), resampled.data(), 1.0f, 1.0f, 1, frames);
    closeResampler (&resampler);
    // The power is measured up to frame 60000, so the resampler must have produced more than that,
    // or the zeros left in the buffer would lower the gain.
    EXPECT_GT (produced, 60000);
    return std::sqrt (mctest::tonePower (resampled, 20000, 60000, 1000.0, 44100.0) / mctest::tonePower (sine, 20000, 60000, 1000.0, 44100.0));
}

TEST (CkelvanePro, IdentityIsAlignedWithTheInputAtTheResamplerGain)
{
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f);
    const Channels input { v3test::sine (80000, 1000.0, 44100.0, 0.5f) };
    const auto run = v3test::runBlocks (*engine, input, 128);
    ASSERT_EQ (run.status, 0);
    ASSERT_GE (run.output[0].size(), 70000u);
    // A 1 kHz sine repeats every 44.1 frames at this rate. Searching only 40 frames to each side
    // keeps the neighbouring periods out, so 0 is the one possible peak for an aligned output.
    EXPECT_EQ (bestOffset (input[0], run.output[0], 20000, 40000, 40), 0);
    const double gain = std::sqrt (mctest::tonePower (run.output[0], 20000, 60000, 1000.0, 44100.0)
                                   / mctest::tonePower (input[0], 20000, 60000, 1000.0, 44100.0));
    // The resampler's scale 0.99 times its filter's response: the short Kaiser-windowed sinc (three
    // zero crossings a side) passes 0.99888 at 1 kHz, so 0.98888. The splitter and the vocoder add
    // nothing measurable: the engine's gain is the resampler's alone.
    EXPECT_NEAR (gain, sincResamplerGain (input[0]), 1e-5);
    // An absolute check beside the relative one: if the resampler's own gain drifted, the engine
    // would still match it. The expected 0.98888 lies 0.00112 from 0.99, inside the 0.002 allowed.
    EXPECT_NEAR (gain, 0.99, 0.002);
}

// Expected half frame for a sample rate; the splitter, hop, vocoder block and latency are all
// derived from it in the test.
struct SizeCase
{
    const char* name;
    float rate;
    int halfFrame;
};

class CkelvaneProSizes : public ::testing::TestWithParam<SizeCase>
{
};

// For a half frame of 1024 the hop is 512, the vocoder block 64 and the buffered count of a new
// engine -2048. That count starts below zero, so code that reads it must not treat it as unsigned.
TEST_P (CkelvaneProSizes, FrameSplitterAndAnalysisFollowTheRate)
{
    const auto& row = GetParam();
    auto engine = makePro (proEnginePro, 2, 1.0f, 1.0f, row.rate);
    auto& p = pro (engine);
    EXPECT_EQ (p.getHalfFrame(), row.halfFrame);
    EXPECT_EQ (p.getSplitter().getFftLength(), row.halfFrame);
    EXPECT_EQ (p.getSplitter().getHop(), row.halfFrame / 2);
    EXPECT_EQ (p.getVocoder().getBlockSize(), row.halfFrame / 16);
    EXPECT_EQ (engine->getBufferedOutputFrames(), -2 * row.halfFrame);
}

// 31999 and 32000 sit on the two sides of the switch from 512 to 1024, so a comparison that is off
// by one fails.
INSTANTIATE_TEST_SUITE_P (Rates, CkelvaneProSizes,
                          ::testing::Values (SizeCase { "r31999", 31999.0f, 512 }, SizeCase { "r32000", 32000.0f, 1024 },
                                             SizeCase { "r44100", 44100.0f, 1024 }),
                          mctest::caseName<SizeCase>);

TEST (CkelvanePro, At44100TheSplitterAndAnalysisTakeTheirSizes)
{
    auto engine = makePro (proEnginePro, 2, 1.0f, 1.0f);
    auto& p = pro (engine);
    // Bin 46 agrees with a split at 2000 Hz: 1024 * 2000 / 44100 = 46.4, with the fraction
    // dropped.
    EXPECT_EQ (p.getSplitter().getCutoffBin(), 46);
    // A cast to a reference throws std::bad_cast if the analysis has another type, so the test
    // fails here instead of reading through a null pointer.
    const auto& analysis = dynamic_cast<const CPSOLAAnalysis&> (p.getAnalysis());
    EXPECT_EQ (analysis.sizes().frameSize, 512);
    EXPECT_EQ (analysis.getWindow(), 512);
    EXPECT_EQ (analysis.getSearchRadius(), 256);
    EXPECT_EQ (analysis.sizes().minimumPeriod, 128);
    // Input is asked for in whole splitter hops, and a hop is 1024 / 2 = 512 frames at this rate.
    EXPECT_EQ (engine->setOutputBlockSize (128) % 512, 0);
}

TEST (CkelvanePro, FactorsMoveTheSplitAndAreWrittenBackAsGiven)
{
    auto engine = makePro (proEnginePro, 2, 1.0f, 1.0f);
    auto& p = pro (engine);
    // The vocoder realises the product exactly (512 x 1.04 = 532.48 samples per hop on average).
    float pitch = 0.8f;
    ASSERT_EQ (engine->setStretchPitch (1.3f, &pitch, false), DspStatus::ok);
    EXPECT_EQ (pitch, 0.8f);
    float stretch = 1.3f;
    // The counterpart of setStretchPitch: here the stretch is passed by address and may be
    // written, while the pitch is fixed. Neither value may change, because the factors need no
    // rounding.
    ASSERT_EQ (engine->setStretchPitchAdjustStretch (&stretch, 0.8f, false), DspStatus::ok);
    EXPECT_EQ (stretch, 1.3f);

    pitch = 1.5f;
    ASSERT_EQ (engine->setStretchPitch (2.0f, &pitch, false), DspStatus::ok);
    EXPECT_EQ (pitch, 1.5f);
    EXPECT_FLOAT_EQ (p.getSplitFrequency(), 2000.0f);

    pitch = 1.0f;
    // This pair and the one before both multiply to 3, yet the split moves from 2000 to 6750 Hz,
    // so it does not depend on the product alone. The bin is 1024 * 6750 / 44100 = 156.7, cut to
    // 156.
    ASSERT_EQ (engine->setStretchPitch (3.0f, &pitch, false), DspStatus::ok);
    EXPECT_FLOAT_EQ (p.getSplitFrequency(), 6750.0f);
    EXPECT_EQ (p.getSplitter().getCutoffBin(), static_cast<int> (1024 * 6750.0f / 44100.0f));

    pitch = 0.5f;
    // The product of 10 is the upper end of the accepted range. The split stops at half the sample
    // rate, which is bin 1024 / 2 = 512.
    ASSERT_EQ (engine->setStretchPitch (20.0f, &pitch, false), DspStatus::ok);
    EXPECT_FLOAT_EQ (p.getSplitFrequency(), 22050.0f);
    EXPECT_EQ (p.getSplitter().getCutoffBin(), 512);
}

TEST (CkelvanePro, FormantFactorAndEnvelopeOrderReachTheSplitter)
{
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f);
    auto& p = pro (engine);
    engine->reset();
    // The splitter gets the order divided by the formant factor, with the fraction dropped: 128 /
    // 1.5 = 85.3, so 85.
    ASSERT_EQ (engine->setFormantFactor (1.5f), DspStatus::ok);
    EXPECT_EQ (p.getSplitter().getEnvelopeOrder(), 85);

    auto at48 = makePro (proEnginePro, 1, 1.0f, 1.0f, 48000.0f);
    // The order is given as for 44100 Hz and scaled to the engine's rate: 128 * 48000 / 44100 =
    // 139.3, stored as 139.
    ASSERT_EQ (at48->setEnvelopeOrder (128), DspStatus::ok);
    EXPECT_EQ (pro (at48).getEnvelopeOrder(), 139);
}

// One order and formant factor, with the value the engine stores and the value its splitter ends
// up with. The stored value is a double because scaling by the rate can take it past the range of
// int.
struct EnvelopeOrderCase
{
    const char* what;
    float rate;
    int order;
    float formant;
    double stored; // floor (rate / 44100 × order)
    int splitOrder; // what the splitter uses; 0 stands for its largest, L / 4
};

class CkelvaneProEnvelopeOrders : public ::testing::TestWithParam<EnvelopeOrderCase>
{
};

// Every int is a valid order: the stored order is exact beyond the int range (2.18 × 2^31 at
// 96 kHz), and the splitter gets it over the formant factor held to [16, L / 4].
TEST_P (CkelvaneProEnvelopeOrders, AnyOrderReachesTheSplitterHeldToItsRange)
{
    const auto& c = GetParam();
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f, c.rate);
    auto& p = pro (engine);
    ASSERT_EQ (engine->setEnvelopeOrder (c.order), DspStatus::ok);
    ASSERT_EQ (engine->setFormantFactor (c.formant), DspStatus::ok);
    EXPECT_EQ (p.getEnvelopeOrder(), c.stored);
    // The upper limit is read from the splitter because its length depends on the rate; the rows
    // mark it with 0, which cannot be a real result since 16 is the lowest.
    const int largest = p.getSplitter().getFftLength() / 4;
    EXPECT_EQ (p.getSplitter().getEnvelopeOrder(), c.splitOrder == 0 ? largest : c.splitOrder);
}

INSTANTIATE_TEST_SUITE_P (
    Orders, CkelvaneProEnvelopeOrders,
    ::testing::Values (EnvelopeOrderCase { "defaultAt48k", 48000.0f, 128, 1.5f, 139.0, 92 },
                       EnvelopeOrderCase { "largestAt96k", 96000.0f, 2147483647, 1.0f, 4674794333.0, 0 },
                       EnvelopeOrderCase { "smallestAt96k", 96000.0f, -2147483647 - 1, 1.0f, -4674794336.0, 16 },
                       EnvelopeOrderCase { "largestOverAFormantJustAboveOne", 96000.0f, 2147483647, 1.0000001f, 4674794333.0, 0 },
                       EnvelopeOrderCase { "largestOverAHugeFormant", 96000.0f, 2147483647, 1e30f, 4674794333.0, 16 },
                       EnvelopeOrderCase { "smallestOverAFormant", 44100.0f, -2147483647 - 1, 3.0f, -2147483648.0, 16 },
                       EnvelopeOrderCase { "zero", 22050.0f, 0, 2.0f, 0.0, 16 }),
    [] (const auto& row) { return std::string (row.param.what); });

TEST (CkelvanePro, AFormantFactorThatIsNotAPositiveNumberIsRefused)
{
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f);
    auto& p = pro (engine);
    ASSERT_EQ (engine->setFormantFactor (2.0f), DspStatus::ok);
    // NaN is in the list because every ordered comparison with it is false, so a test for "zero or
    // less" alone would let it through. After each refusal the factor 2 must still hold, and with
    // it the order 128 / 2 = 64.
    for (const float bad : { 0.0f, -1.5f, NAN, INFINITY, -INFINITY })
    {
        EXPECT_EQ (engine->setFormantFactor (bad), DspStatus::badArgument) << bad;
        EXPECT_EQ (p.getSplitter().getFormantFactor(), 2.0f) << bad;
        EXPECT_EQ (p.getSplitter().getEnvelopeOrder(), 64) << bad;
    }
}

TEST (CkelvanePro, ModesZeroAndOneGiveTheSameOutput)
{
    const Channels input { v3test::sine (30000, 311.0, 44100.0, 0.4f), v3test::whiteNoise (30000, 5, 0.2f) };
    auto pro0 = makePro (proEnginePro, 2, 1.3f, 0.8f);
    auto pro1 = makePro (proEngineTransient, 2, 1.3f, 0.8f);
    const auto a = v3test::runBlocks (*pro0, input, 128);
    const auto b = v3test::runBlocks (*pro1, input, 128);
    ASSERT_EQ (a.status, 0);
    // Guards the comparison below, which two empty outputs would also pass. At a stretch of 1.3
    // the 30000 input frames stand for about 39000 output frames.
    ASSERT_GT (a.output[0].size(), 30000u);
    EXPECT_EQ (a.output, b.output);
}

// The helper creates the engine for 128-frame blocks, but 256 is accepted; 1025 and negative sizes
// give -1. The need read afterwards must still be the one for 256.
TEST (CkelvanePro, BlockSizesAboveTheBuffersAreRefusedAndTheOldSizeKept)
{
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f);
    const int need = engine->setOutputBlockSize (256);
    ASSERT_GT (need, 0);
    EXPECT_EQ (engine->setOutputBlockSize (1025), -1);
    EXPECT_EQ (engine->setOutputBlockSize (-1), -1);
    EXPECT_EQ (engine->getFramesNeeded(), need);
}

class CkelvaneProBlocks : public ::testing::Test
{
protected:
    Channels input { v3test::sine (60000, 440.0, 44100.0, 0.4f), v3test::whiteNoise (60000, 3, 0.2f) };
    Channels block { Channels (2, std::vector<float> (128)) };
    // These point into the storage of block, which therefore has to be declared first and must not
    // be resized. Each process call overwrites the result of the one before.
    float* out[2] { block[0].data(), block[1].data() };

    // The returned array is static and shared, so a second call changes what the first returned;
    // use the result before calling again. The caller keeps the position plus the frames it passes
    // within the 60000 of the input.
    float* const* at (int position)
    {
        static float* pointers[2];
        pointers[0] = input[0].data() + position;
        pointers[1] = input[1].data() + position;
        return pointers;
    }
};

TEST_F (CkelvaneProBlocks, ShortInputIsKeptAndTheRestCompletesTheBlock)
{
    auto whole = makePro (proEnginePro, 2, 1.3f, 0.8f);
    auto split = makePro (proEnginePro, 2, 1.3f, 0.8f);
    int position = 0;
    for (int b = 0; b < 40; ++b)
    {
        const int need = whole->setOutputBlockSize (128);
        ASSERT_EQ (split->setOutputBlockSize (128), need);
        ASSERT_EQ (whole->process (const_cast<float**> (at (position)), need, out), DspStatus::ok);
        // A copy is needed, as both engines write through the same output pointers and the split
        // calls below replace the block.
        const auto expected = block;
        // A need of 0 or 1 cannot be divided into two calls, so such blocks are processed whole;
        // process is still called when the need is 0, because every block has to be produced.
        if (need > 1)
        {
            // One frame of the need: not enough, and nothing of it may be lost.
            ASSERT_EQ (split->process (const_cast<float**> (at (position)), 1, out), DspStatus::needsInput) << "block " << b;
            ASSERT_EQ (split->process (const_cast<float**> (at (position + 1)), need - 1, out), DspStatus::ok);
        }
        else
        {
            ASSERT_EQ (split->process (const_cast<float**> (at (position)), need, out), DspStatus::ok);
        }
        ASSERT_EQ (block, expected) << "block " << b;
        position += need;
    }
}

TEST_F (CkelvaneProBlocks, InputBeyondTheFreeRoomIsRefusedWithNothingConsumed)
{
    auto engine = makePro (proEnginePro, 2, 1.0f, 1.0f);
    auto reference = makePro (proEnginePro, 2, 1.0f, 1.0f);
    const int capacity = pro (engine).getCapacity();
    // One frame more than the capacity, so the call has to be refused even though the engine is
    // still empty.
    Channels large (2, std::vector<float> (static_cast<size_t> (capacity) + 1));
    float* largeIn[2] { large[0].data(), large[1].data() };
    EXPECT_EQ (engine->process (largeIn, capacity + 1, out), DspStatus::badArgument);
    // Nothing was taken in: the stream is the one of an engine that never saw the call.
    const auto a = v3test::runBlocks (*engine, input, 128);
    const auto b = v3test::runBlocks (*reference, input, 128);
    ASSERT_EQ (a.status, 0);
    EXPECT_EQ (a.output, b.output);
}

TEST (CkelvanePro, TheExtremeFactorsStayInsideTheBuffers)
{
    // The product is 0.1, the lower end of the range, and a 1024-frame block stands for 1024 /
    // 0.025 = 40960 input frames. The whole input should give 0.025 * 200000 = 5000 frames,
    // checked to within one block.
    auto engine = makePro (proEnginePro, 2, 0.025f, 4.0f);
    const Channels input { v3test::sine (200000, 300.0, 44100.0, 0.4f), v3test::whiteNoise (200000, 7, 0.2f) };
    const auto run = v3test::runBlocks (*engine, input, 1024);
    EXPECT_EQ (run.status, 0);
    EXPECT_NEAR (static_cast<double> (run.output[0].size()), 0.025 * 200000, 1024.0);
}

TEST (CkelvanePro, MaxFramesNeededKeepsTheFactorsAndResets)
{
    const Channels input { v3test::sine (40000, 440.0, 44100.0, 0.4f) };
    auto engine = makePro (proEnginePro, 1, 1.3f, 0.8f);
    auto reference = makePro (proEnginePro, 1, 1.3f, 0.8f);
    // This run leaves the engine in mid-stream. The queries after it must restart the stream, or
    // the second run could not repeat the first, and must keep 1.3 and 0.8, or its output would
    // differ.
    const auto first = v3test::runBlocks (*engine, input, 128);
    EXPECT_GT (engine->getMaxFramesNeeded (0.025f, 4.0f), engine->getMaxFramesNeeded (1.0f, 1.0f));
    // 4 * 4 = 16 is above the largest product of 10, so the query answers -1 instead of a frame
    // count.
    EXPECT_EQ (engine->getMaxFramesNeeded (4.0f, 4.0f), -1);
    EXPECT_EQ (engine->getBufferedOutputFrames(), reference->getBufferedOutputFrames());
    EXPECT_EQ (v3test::runBlocks (*engine, input, 128).output, first.output);
}

// The product of the factors alone would pass a pitch of 1e-30 with a stretch of 1e30: the
// resampler was then asked for 1e41 frames per frame and the frame need and latency overflowed.
TEST (CkelvanePro, PitchesTheResamplerCannotServeAreRefusedAndTheFactorsKept)
{
    const Channels input { v3test::whiteNoise (40000, 3, 0.3f) };
    auto engine = makePro (proEnginePro, 1, 1.3f, 0.8f);
    auto reference = makePro (proEnginePro, 1, 1.3f, 0.8f);
    // Every product here is about 1 or 0.1, so a check of the product alone lets them pass. The
    // first five have pitches outside 0.1 to 10. The last two have allowed pitches but a very
    // small stretch: at 0.0125 a 1024-frame block stands for 81920 input frames, against 51200 at
    // 0.02, which is served.
    const std::pair<float, float> refused[] { { 1.0e30f, 1.0e-30f }, { 1.0e6f, 1.0e-6f }, { 1000.0f, 0.001f }, { 1.0e-30f, 1.0e30f }, { 0.001f, 1000.0f },
                                              // the first block's input beyond the buffers
                                              { 0.0125f, 8.0f },
                                              { 0.0101f, 10.0f } };
    for (const auto& [stretch, pitch] : refused)
    {
        float written = pitch;
        EXPECT_EQ (engine->setStretchPitch (stretch, &written, false), DspStatus::badArgument) << pitch;
        float writtenStretch = stretch;
        EXPECT_EQ (engine->setStretchPitchAdjustStretch (&writtenStretch, pitch, false), DspStatus::badArgument) << pitch;
        EXPECT_EQ (engine->getMaxFramesNeeded (stretch, pitch), -1) << pitch;
    }
    // Equality with an engine that never saw the refused calls shows that none of them, the query
    // included, left a trace in the factors or the stream.
    EXPECT_EQ (v3test::runBlocks (*engine, input, 128).output, v3test::runBlocks (*reference, input, 128).output);
}

struct PitchLimitCase
{
    const char* name;
    float stretch;
    float pitch;
};

class CkelvaneProPitchLimits : public ::testing::TestWithParam<PitchLimitCase>
{
};

// Pitches from a tenth to ten near the ends of the product's range are served: every block with the
// need it reports, the output finite and as long as the stretch makes the input fed (flushed to its end).
TEST_P (CkelvaneProPitchLimits, TheOutputIsFiniteAndAsLongAsTheStretchMakesIt)
{
    const auto& row = GetParam();
    constexpr int frames = 120000;
    const Channels input { v3test::whiteNoise (frames, 5, 0.3f), v3test::sine (frames, 300.0, 44100.0, 0.4f) };
    auto engine = makePro (proEnginePro, 2, row.stretch, row.pitch);
    const auto run = v3test::runBlocks (*engine, input, 1024);
    ASSERT_EQ (run.status, 0);
    for (const auto& channel : run.output)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x) && std::abs (x) < 4.0f; }));
    // The start value 0.0 makes the sum run in double; a plain 0 would make it an int. The frames
    // fed are used instead of the input length because the last frames may not fill a block's
    // need.
    const double fed = std::accumulate (run.blockNeeds.begin(), run.blockNeeds.end(), 0.0);
    EXPECT_GT (fed, frames / 2);
    // The tolerance is one block plus 2048 frames divided by the pitch: 1024 + 20480 = 21504 at a
    // pitch of 0.1, and about 1229 at 10.
    EXPECT_NEAR (static_cast<double> (run.output[0].size()), row.stretch * fed, 1024.0 + 2048.0 / row.pitch);
}

// 99 * 0.1 = 9.9 stays just under the limit of 10. The smallest stretch goes with a pitch of 10 at
// 0.02, a product of 0.2, since smaller stretches meet the buffer limit before the product limit.
INSTANTIATE_TEST_SUITE_P (Ends, CkelvaneProPitchLimits,
                          ::testing::Values (PitchLimitCase { "tenthAtProductTenth", 1.0f, 0.1f },
                                             PitchLimitCase { "tenthAtProductTen", 99.0f, 0.1f },
                                             PitchLimitCase { "tenAtProductFifth", 0.02f, 10.0f },
                                             PitchLimitCase { "tenAtProductTen", 1.0f, 10.0f }),
                          mctest::caseName<PitchLimitCase>);

/** The frequency of the strongest component within +-3 % of `around`, by a Goertzel scan in 0.01 % steps. */
double peakFrequency (const std::vector<float>& x, size_t from, size_t to, double around)
{
    double best = around;
    double bestPower = -1.0;
    // A step of 0.01 % is about 0.17 cents, fine enough for the limit of 3 cents. A tone outside
    // the range cannot pass unnoticed: the best match then tends to the edge, some 50 cents away.
    for (double f = around * 0.97; f <= around * 1.03; f += around * 1e-4)
    {
        const double power = mctest::tonePower (x, from, to, f, 44100.0);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

struct DriftCase
{
    const char* name;
    float stretch;
    float pitch;
};

class CkelvaneProDrift : public ::testing::TestWithParam<DriftCase>
{
};

TEST_P (CkelvaneProDrift, OutputFollowsTheStretchAndTheRequestedPitch)
{
    const auto& row = GetParam();
    // Sanitized builds run much slower, so they get a quarter of the length. Even at a stretch of
    // 0.5 that leaves 7.5 s of output, enough for the 4 s measured from its first quarter on.
    constexpr int seconds = vendril::test::sanitizedBuild ? 15 : 60;
    constexpr double f0 = 220.0;
    std::vector<float> tone (static_cast<size_t> (seconds * 44100));
    for (size_t i = 0; i < tone.size(); ++i)
        for (int h = 1; h <= 4; ++h)
            tone[i] += static_cast<float> (0.2 / h * std::sin (twoPi<double> * f0 * h * static_cast<double> (i) / 44100.0));
    auto engine = makePro (proEnginePro, 1, row.stretch, row.pitch);
    float written = row.pitch;
    // The factors are already set by the helper; they are set again to see the pitch written back,
    // which the helper drops.
    ASSERT_EQ (engine->setStretchPitch (row.stretch, &written, false), DspStatus::ok);
    std::vector<float> output;
    std::vector<float> block (128);
    float* out[1] { block.data() };
    int position = 0;
    while (true)
    {
        const int need = engine->setOutputBlockSize (128);
        // Stops before a block whose need the tone cannot fill, so process never reads past its
        // end.
        if (position + need > static_cast<int> (tone.size()))
            break;
        float* in[1] { tone.data() + position };
        ASSERT_EQ (engine->process (in, need, out), DspStatus::ok) << "at input " << position; // the first block included
        position += need;
        output.insert (output.end(), block.begin(), block.end());
    }
    // The output delivered against the input it stands for.
    EXPECT_NEAR (static_cast<double> (output.size()), row.stretch * engine->getInputPosition(), 1024.0);
    // The reported position may differ from the frames fed by what the engine still holds, here at
    // most 17640 frames or 0.4 s.
    EXPECT_NEAR (engine->getInputPosition(), position, 4 * 44100.0 / 10);

    // Skips the first quarter, so the start of the stream does not affect the measured pitch, and
    // takes at most 4 s to bound the cost of the scan.
    const size_t from = output.size() / 4;
    const size_t to = std::min (output.size(), from + 4 * 44100);
    const double measured = peakFrequency (output, from, to, f0 * row.pitch);
    // An octave is 1200 cents, so 3 cents is about 0.17 %: at a pitch of 0.8 the tone must lie
    // within 0.3 Hz of 176 Hz.
    const double cents = 1200.0 * std::log2 (measured / (f0 * row.pitch));
    EXPECT_LE (std::abs (cents), 3.0) << "f0 off by " << cents << " cents";
    EXPECT_LE (std::abs (1200.0 * std::log2 (written / row.pitch)), 3.0) << "written-back pitch " << written;
}

INSTANTIATE_TEST_SUITE_P (Factors, CkelvaneProDrift,
                          ::testing::Values (DriftCase { "slowLower", 1.3f, 0.8f }, DriftCase { "fastHigher", 0.5f, 2.0f },
                                             DriftCase { "slowestLowest", 4.0f, 0.25f }),
                          mctest::caseName<DriftCase>);

class CkelvaneProRealisedPitch : public ::testing::TestWithParam<mctest::PitchCase>
{
};

// The player ignores the pitch written back, so the output's pitch is the one the user hears.
TEST_P (CkelvaneProRealisedPitch, OutputToneLiesAtTheRequestedPitch)
{
    // Created at neutral factors; the factors under test travel in the case handed to the helper.
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f);
    const double cents = mctest::toneErrorCents (*engine, GetParam(), 128);
    RecordProperty ("f0ErrorCents", std::to_string (cents));
    EXPECT_NEAR (cents, 0.0, 1.0);
}

// Products near 0.1, where the vocoder's hop (512 x 0.111 = 57.02 samples) is shortest and a
// whole hop would miss the ratio by up to 30 cents; and two settings of the player's grid.
INSTANTIATE_TEST_SUITE_P (PlayersFactors, CkelvaneProRealisedPitch,
                          ::testing::Values (mctest::PitchCase { "stretch025Down14", 0.25f, -14 },
                                             mctest::PitchCase { "stretch04Down24", 0.4f, -24 },
                                             mctest::PitchCase { "stretch03Down16", 0.3f, -16 },
                                             mctest::PitchCase { "stretch054Down7", 0.54f, -7 },
                                             mctest::PitchCase { "tempo120To126", 120.0f / 126.0f, 0 }),
                          mctest::caseName<mctest::PitchCase>);

TEST (CkelvanePro, NothingAllocatesAcrossThePlayersFactorsAndAtTheExtremes)
{
    const Channels input { v3test::sine (120000, 300.0, 44100.0, 0.4f), v3test::whiteNoise (120000, 11, 0.2f) };
    Channels block (2, std::vector<float> (1024));
    float* out[2] { block[0].data(), block[1].data() };
    auto engine = makePro (proEnginePro, 2, 1.0f, 1.0f);
    // The grid keeps 21 of its 25 pairs: 0.25 x 0.125 and 0.5 x 0.125 fall below 0.1, while 2 x 8
    // and 4 x 8 exceed 10. The pair put in first is the one that needs the most input per block.
    std::vector<std::pair<float, float>> factors { { 0.025f, 4.0f } };
    for (const float stretch : { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f })
        for (const float pitch : { 0.125f, 0.5f, 1.0f, 2.0f, 8.0f })
            if (stretch * pitch >= 0.1f && stretch * pitch <= 10.0f)
                factors.emplace_back (stretch, pitch);

    // Counting starts only once the engine, the buffers and the list of factors exist, so their
    // allocations stay out. Anything added below this line must not allocate either.
    vendril::test::ScopedAllocationCount count;
    vendril::test::ScopedDspMemory dspMemory;
    for (const auto& [stretch, pitch] : factors)
    {
        engine->reset();
        float written = pitch;
        ASSERT_EQ (engine->setStretchPitch (stretch, &written, false), DspStatus::ok);
        ASSERT_EQ (engine->setFormantFactor (1.3f), DspStatus::ok);
        int position = 0;
        for (int b = 0; b < 12; ++b)
        {
            // At a stretch of 0.025 a block takes about 40960 frames, so the input runs out after
            // a few blocks and that pair never reaches the change at block 6.
            const int need = engine->setOutputBlockSize (1024);
            if (position + need > 120000)
                break;
            float* in[2] { const_cast<float*> (input[0].data()) + position, const_cast<float*> (input[1].data()) + position };
            ASSERT_EQ (engine->process (in, need, out), DspStatus::ok) << stretch << " x " << pitch;
            position += need;
            if (b == 6)
            {
                written = pitch;
                // Sets the same factors again in mid-stream, with the third argument true, unlike
                // the other calls in these tests, so that this path is covered by the count as
                // well.
                ASSERT_EQ (engine->setStretchPitch (stretch, &written, true), DspStatus::ok);
            }
        }
        // Flush returns a positive count while output remains. The guard ends the loop after 1000
        // calls, so an engine that never runs dry cannot hang the test.
        for (int guard = 0; guard < 1000 && engine->flush (out) > 0; ++guard)
        {
        }
    }
    EXPECT_EQ (count.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
}

TEST (CkelvanePro, ResetWithTheFormantFactorSetAgainRepeatsTheOutput)
{
    const Channels input { v3test::sine (40000, 311.0, 44100.0, 0.4f), v3test::whiteNoise (40000, 13, 0.2f) };
    auto engine = makePro (proEnginePro, 2, 0.8f, 1.25f);
    ASSERT_EQ (engine->setFormantFactor (1.4f), DspStatus::ok);
    const auto first = v3test::runBlocks (*engine, input, 128);
    ASSERT_EQ (first.status, 0);
    // After the reset both the factors and the formant factor are given again, so the test relies
    // on neither being kept. It does rely on no signal surviving, since one leftover sample would
    // break the exact comparison.
    engine->reset();
    float pitch = 1.25f;
    ASSERT_EQ (engine->setStretchPitch (0.8f, &pitch, false), DspStatus::ok);
    ASSERT_EQ (engine->setFormantFactor (1.4f), DspStatus::ok);
    EXPECT_EQ (v3test::runBlocks (*engine, input, 128).output, first.output);
}

class CkelvaneProChannels : public ::testing::TestWithParam<int>
{
};

// Channel c carries 300 + 170 * c Hz, so swapped or mixed channels do not match their input. At
// 1150 Hz, the sixth channel, a period is 38.3 frames and falls inside the search range, but
// offset 38 still correlates slightly less than 0.
TEST_P (CkelvaneProChannels, EveryChannelKeepsItsOwnSignalAligned)
{
    const int channels = GetParam();
    Channels input;
    for (int c = 0; c < channels; ++c)
        input.push_back (v3test::sine (60000, 300.0 + 170.0 * c, 44100.0, 0.4f));
    auto engine = makePro (proEnginePro, channels, 1.0f, 1.0f);
    const auto run = v3test::runBlocks (*engine, input, 128);
    ASSERT_EQ (run.status, 0);
    for (size_t c = 0; c < input.size(); ++c)
    {
        ASSERT_GE (run.output[c].size(), 50000u);
        EXPECT_EQ (bestOffset (input[c], run.output[c], 20000, 40000, 40), 0) << "channel " << c;
        // The limit is far below the 80 dB asked of the efficient modes because of the resampler:
        // a gain of 0.9889 by itself is an error of 1.1 %, or about 39 dB.
        EXPECT_GE (v3test::snrDb (input[c], run.output[c], 20000, 40000), 30.0) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Counts, CkelvaneProChannels, ::testing::Values (1, 2, 3, 6));
} // namespace
