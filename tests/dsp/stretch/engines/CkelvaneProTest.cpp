/*
 * Tests the engine that makeProEngine builds for proEnginePro: with both factors at 1 the output
 * must line up with the input at a gain near 0.99, and the inner sizes must follow the sample
 * rate. Each test takes its engine from makePro with the factors already set and owns it through
 * ProPtr. The size tests then go through pro to the concrete class to read its splitter, vocoder
 * and analysis.
 */
#include "dsp/stretch/engines/CkelvanePro.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/stretch/psola/CPSOLAAnalysis.h"
#include "dsp/stretch/splitter/CFFTSplit.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/stretch/common/V3TestSupport.h"
#include "tests/dsp/stretch/engines/McEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using v3test::Channels;

struct ProDeleter
{
    // The destroy function wants the address of a pointer and gets that of the local parameter, so
    // anything written there would not reach the unique_ptr.
    void operator() (CKelvaneProIf* engine) const { destroyProEngine (&engine); }
};
using ProPtr = std::unique_ptr<CKelvaneProIf, ProDeleter>;

ProPtr makePro (int mode, int channels, float stretch, float pitch, float rate = 44100.0f)
{
    CKelvaneProIf* engine = nullptr;
    EXPECT_EQ (makeProEngine (&engine, 128, channels, rate, mode), DspStatus::ok);
    EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    return ProPtr (engine);
}

// The engine must have been made in a mode whose class is CkelvanePro. The reference is good only
// as long as the ProPtr holds the engine.
CkelvanePro& pro (ProPtr& engine)
{
    return *dynamic_cast<CkelvanePro*> (engine.get());
}

/** The offset (in frames, within +-range) at which `output` best matches `input`, by correlation. */
int bestOffset (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int range)
{
    // The caller must leave `range` samples of output on both sides of the window: 20000 to 40000
    // with range 40 reads output samples 19960 to 40039.
    int best = 0;
    double bestValue = -1e300;
    for (int offset = -range; offset <= range; ++offset)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double> (input[static_cast<size_t> (i)]) * output[static_cast<size_t> (i + offset)];
        // The strict comparison keeps the smallest offset when two sums are equal.
        if (sum > bestValue)
        {
            bestValue = sum;
            best = offset;
        }
    }
    return best;
}

TEST (CkelvanePro, IdentityIsAlignedWithTheInputAtTheResamplerGain)
{
    auto engine = makePro (proEnginePro, 1, 1.0f, 1.0f);
    const Channels input { v3test::sine (80000, 1000.0, 44100.0, 0.5f) };
    const auto run = v3test::runBlocks (*engine, input, 128);
    ASSERT_EQ (run.status, 0);
    // Stops the test here if the output is short, since the measurements below read up to sample
    // 60000.
    ASSERT_GE (run.output[0].size(), 70000u);
    // The 1000 Hz sine repeats every 44.1 samples, so a search of 40 either way meets one full
    // peak and cannot settle a whole period off.
    EXPECT_EQ (bestOffset (input[0], run.output[0], 20000, 40000, 40), 0);
    // The square root turns a ratio of powers into one of amplitudes: a gain of 0.99 shows as a
    // power ratio of 0.9801.
    const double gain = std::sqrt (mctest::tonePower (run.output[0], 20000, 60000, 1000.0, 44100.0)
                                   / mctest::tonePower (input[0], 20000, 60000, 1000.0, 44100.0));
    // The resampler's scale 0.99, and about 0.1 % more from the band splitter's low band.
    EXPECT_NEAR (gain, 0.99, 0.002);
}

struct SizeCase
{
    const char* name;
    float rate;
    int halfFrame;
};

class CkelvaneProSizes : public ::testing::TestWithParam<SizeCase>
{
};

// Every size derives from the half frame: 1024 gives an FFT of 1024, a hop of 512, a vocoder block
// of 64 and, before any input, a buffered count of -2048.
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

// 31999 and 32000 sit on either side of the rate where the half frame doubles.
INSTANTIATE_TEST_SUITE_P (Rates, CkelvaneProSizes,
                          ::testing::Values (SizeCase { "r31999", 31999.0f, 512 }, SizeCase { "r32000", 32000.0f, 1024 },
                                             SizeCase { "r44100", 44100.0f, 1024 }),
                          mctest::caseName<SizeCase>);

TEST (CkelvanePro, At44100TheSplitterAndAnalysisTakeTheirSizes)
{
    auto engine = makePro (proEnginePro, 2, 1.0f, 1.0f);
    auto& p = pro (engine);
    // With an FFT of 1024 at 44100 Hz a bin is about 43.07 Hz wide, so bin 46 lies near 1981 Hz.
    EXPECT_EQ (p.getSplitter().getCutoffBin(), 46);
    // A cast to a reference throws when the type does not match, so another kind of analysis fails
    // the test at this line.
    const auto& analysis = dynamic_cast<const CPSOLAAnalysis&> (p.getAnalysis());
    EXPECT_EQ (analysis.sizes().frameSize, 512);
    EXPECT_EQ (analysis.getWindow(), 512);
    EXPECT_EQ (analysis.getSearchRadius(), 256);
    EXPECT_EQ (analysis.sizes().minimumPeriod, 128);
    EXPECT_EQ (engine->setOutputBlockSize (128) % 512, 0);
}
} // namespace
