#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include "dsp/kernels/DspStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// A stream that ends with flush, not with silence padded by the caller: its last frames must come
// out at the input's level. The input's length is no multiple of any hop, so the engine still
// holds part of a hop when the flush starts.
namespace
{
using enginecontract::EngineRow;

constexpr int tailStreamFrames = 20011;
constexpr int lastTwentyMs = 882; // 20 ms at 44.1 kHz
constexpr int inputLevelSpan = 4410; // the input's level over its last 100 ms

double levelDb (double rmsValue)
{
    return 20.0 * std::log10 (std::max (rmsValue, 1e-9));
}

class EngineFlushTail : public ::testing::TestWithParam<EngineRow>
{
};

TEST_P (EngineFlushTail, TheLastTwentyMillisecondsKeepTheInputsLevel)
{
    const auto input = enginecontract::testSignal (tailStreamFrames);
    for (const int blockSize : { 256, 512, 1024 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        auto engine = enginecontract::makeEngine (GetParam());
        ASSERT_EQ (enginecontract::setFactors (*engine, 1.0f, 1.0f), DspStatus::ok);
        const auto output = enginecontract::render (*engine, input, blockSize);
        for (size_t c = 0; c < input.size(); ++c)
        {
            const size_t in = input[c].size(), out = output[c].size();
            ASSERT_GT (out, size_t { lastTwentyMs });
            const double expected = levelDb (v3test::rms (input[c], in - inputLevelSpan, in));
            const double tail = levelDb (v3test::rms (output[c], out - lastTwentyMs, out));
            EXPECT_NEAR (tail, expected, 1.0) << "channel " << c << ": " << tail << " dB against " << expected << " dB";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Engines, EngineFlushTail, ::testing::ValuesIn (enginecontract::engineRows()), enginecontract::rowName);
} // namespace
