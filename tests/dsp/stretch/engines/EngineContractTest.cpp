#include "tests/dsp/stretch/support/EngineContract.h"
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
using enginecontract::ContractEngine;
using enginecontract::EngineRow;
using enginecontract::Feeder;
using enginecontract::render;
using enginecontract::testSignal;

using enginecontract::playerBlock;
constexpr int largestBlock = 1024;

// The player's grid of factors.
constexpr float gridStretches[] = { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };
constexpr float gridPitches[] = { 0.125f, 0.5f, 1.0f, 2.0f, 8.0f };
constexpr float playerMinFactor = 0.1f;

class EngineContract : public ::testing::TestWithParam<EngineRow>
{
protected:
    std::unique_ptr<ContractEngine> make (int channels = 2, int maxBlockSize = largestBlock)
    {
        return enginecontract::makeEngine (GetParam(), channels, maxBlockSize);
    }

    static int set (ContractEngine& engine, float stretch, float pitch) { return enginecontract::setFactors (engine, stretch, pitch); }
};

TEST_P (EngineContract, EveryBlockOfTheGridIsDeliveredAtTheReportedNeed)
{
    const bool takesAll = GetParam().solo;
    constexpr int gridSize = static_cast<int> (std::size (gridStretches));
    // Stereo runs the whole grid; mono its two diagonals, which hold every stretch and every pitch
    // of the grid, its corners and its centre (stereo too under the sanitizers). SOLO's first need
    // at stretch 0.25, pitch 8 is 67712 frames, over 34000 later: the feeder's last block (all that
    // is left, under two needs) would pass its input capacity at that pair, so SOLO skips it.
    for (const int channels : { 1, 2 })
        for (int s = 0; s < gridSize; ++s)
            for (int p = 0; p < gridSize; ++p)
            {
                const float stretch = gridStretches[s], pitch = gridPitches[p];
                const bool onADiagonal = s == p || s + p == gridSize - 1;
                if (((channels == 1 || vendril::test::sanitizedBuild) && ! onADiagonal) || (takesAll && stretch == 0.25f && pitch == 8.0f))
                    continue;
                SCOPED_TRACE (testing::Message() << channels << " channels, stretch " << stretch << " pitch " << pitch);
                auto engine = make (channels, playerBlock);
                if (! takesAll && (stretch * pitch < playerMinFactor || stretch * pitch > GetParam().maxProduct))
                {
                    EXPECT_EQ (set (*engine, stretch, pitch), DspStatus::badArgument);
                    continue;
                }
                ASSERT_EQ (set (*engine, stretch, pitch), DspStatus::ok);
                // A second of input, or seven first needs where those are longer: SOLO's first need
                // grows with pitch / stretch and its later ones are smaller, so that the feeder
                // still gives more than five blocks.
                const int firstNeed = engine->setOutputBlockSize (playerBlock);
                ASSERT_GT (firstNeed, 0);
                const auto input = testSignal (std::max (44100, 7 * firstNeed), channels);
                Feeder feeder (*engine, input, playerBlock);
                int blocks = 0;
                for (int status = 0; feeder.next (status); ++blocks)
                {
                    ASSERT_EQ (status, DspStatus::ok) << "block " << blocks;
                    ASSERT_TRUE (feeder.blockWritten()) << "block " << blocks;
                }
                EXPECT_GT (blocks, 5);
                EXPECT_EQ (engine->exhaustedFrames(), 0);
                EXPECT_EQ (engine->droppedFrames(), 0);
            }
}

TEST_P (EngineContract, OutputDoesNotDependOnTheBlockSize)
{
    const auto input = testSignal (40000);
    v3test::Channels reference;
    size_t common = 0;
    for (const int blockSize : { 1024, 128, 32 })
    {
        auto engine = make();
        ASSERT_EQ (set (*engine, 1.37f, 1.19f), DspStatus::ok);
        size_t processed = 0;
        const auto output = render (*engine, input, blockSize, nullptr, &processed);
        if (reference.empty())
        {
            reference = output;
            // Smaller blocks take the input further before their flush starts: everything the
            // largest blocks delivered before flushing is the same frames.
            common = processed;
            continue;
        }
        ASSERT_GE (output[0].size(), common);
        for (size_t c = 0; c < output.size(); ++c)
            EXPECT_TRUE (std::equal (reference[c].begin(), reference[c].begin() + static_cast<long> (common), output[c].begin()))
                << "block size " << blockSize << " channel " << c;
    }
}

// What an engine did before its reset leaves no trace: the same input at the same factors then
// gives exactly a fresh engine's output, whatever factors, formant or block size it ran at and
// however its stream ended (flushed to the end or cut in the middle).
TEST_P (EngineContract, AResetEngineRendersAsAFreshOne)
{
    struct History
    {
        const char* name;
        float stretch, pitch, formant;
        int blockSize;
        bool flushed;
    };
    constexpr History histories[] = {
        { "the same factors, flushed", 0.8f, 1.25f, 1.0f, playerBlock, true },
        { "a longer stretch, cut", 1.6f, 1.0f, 1.0f, playerBlock, false },
        { "a shorter stretch, cut", 0.5f, 1.0f, 1.0f, playerBlock, false },
        { "a higher pitch and formant, cut", 1.2f, 2.0f, 0.7f, playerBlock, false },
        { "smaller blocks, cut", 1.25f, 1.0f, 1.0f, 64, false },
    };
    const auto input = testSignal (30000);
    auto fresh = make();
    ASSERT_EQ (set (*fresh, 0.8f, 1.25f), DspStatus::ok);
    const auto expected = render (*fresh, input, playerBlock);

    for (const auto& history : histories)
    {
        // The Pro family keeps to the first history; the rest holds for the V3 engines.
        if (GetParam().family != enginecontract::Family::v3 && &history != histories)
            continue;
        SCOPED_TRACE (history.name);
        auto engine = make();
        ASSERT_EQ (engine->setFormantFactor (history.formant), DspStatus::ok);
        ASSERT_EQ (set (*engine, history.stretch, history.pitch), DspStatus::ok);
        if (history.flushed)
            render (*engine, input, history.blockSize);
        else
        {
            Feeder feeder (*engine, input, history.blockSize);
            int status = 0;
            for (int block = 0; block < 40 && feeder.next (status); ++block)
                ASSERT_EQ (status, DspStatus::ok);
        }
        ASSERT_EQ (engine->reset(), DspStatus::ok);
        ASSERT_EQ (engine->setFormantFactor (1.0f), DspStatus::ok);
        ASSERT_EQ (set (*engine, 0.8f, 1.25f), DspStatus::ok);
        EXPECT_EQ (render (*engine, input, playerBlock), expected);
    }
}

TEST_P (EngineContract, FlushGivesFullBlocksThenThePartialBlockThenMinusOne)
{
    const auto input = testSignal (20000);
    for (const float stretch : { 0.5f, 2.0f })
    {
        auto engine = make();
        ASSERT_EQ (set (*engine, stretch, 1.0f), DspStatus::ok);
        std::vector<int> flushed;
        const auto output = render (*engine, input, largestBlock, &flushed);
        // The whole output keeps the duration law.
        EXPECT_EQ (static_cast<double> (output[0].size()), std::round (stretch * static_cast<double> (input[0].size())));
        ASSERT_GE (flushed.size(), 2u);
        EXPECT_EQ (flushed.back(), -1);
        const int partial = flushed[flushed.size() - 2];
        EXPECT_GT (partial, 0);
        EXPECT_LT (partial, largestBlock);
        for (size_t i = 0; i + 2 < flushed.size(); ++i)
            EXPECT_EQ (flushed[i], largestBlock) << "flush " << i;
        v3test::Channels spare (2, std::vector<float> (largestBlock));
        float* spareOut[] = { spare[0].data(), spare[1].data() };
        EXPECT_EQ (engine->flush (spareOut), -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Engines, EngineContract, ::testing::ValuesIn (enginecontract::engineRows()), enginecontract::rowName);
} // namespace
