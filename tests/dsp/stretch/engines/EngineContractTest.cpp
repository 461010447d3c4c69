#include "tests/dsp/stretch/engines/EngineContract.h"
#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/common/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using enginecontract::ContractEngine;
using enginecontract::EngineRow;

constexpr int playerBlock = 128;
constexpr int largestBlock = 1024;
constexpr float sentinel = std::numeric_limits<float>::quiet_NaN();

// The player's grid of factors.
constexpr float gridStretches[] = { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };
constexpr float gridPitches[] = { 0.125f, 0.5f, 1.0f, 2.0f, 8.0f };
constexpr float playerMinFactor = 0.1f;

// Feeds an engine in the player's order: block size, then exactly the reported need.
class Feeder
{
public:
    Feeder (ContractEngine& driven, const v3test::Channels& source, int blockSize)
        : engine (driven), input (source), block (source.size(), std::vector<float> (static_cast<size_t> (blockSize))),
          in (source.size()), out (source.size()), size (blockSize)
    {
        for (size_t c = 0; c < block.size(); ++c)
            out[c] = block[c].data();
    }

    // One block; false when the input is used up. status receives process's result. A block after
    // which the input could not feed another takes all that is left, as at the end of a loop.
    bool next (int& status)
    {
        const int total = static_cast<int> (input[0].size());
        int need = engine.setOutputBlockSize (size);
        if (need < 0 || position + need > total)
            return false;
        if (position + 2 * need > total)
            need = total - position;
        for (size_t c = 0; c < input.size(); ++c)
        {
            in[c] = const_cast<float*> (input[c].data()) + position;
            std::fill (block[c].begin(), block[c].end(), sentinel);
        }
        status = engine.process (in.data(), need, out.data());
        position += need;
        return true;
    }

    bool blockWritten() const
    {
        for (const auto& channel : block)
            for (const float x : channel)
                if (std::isnan (x))
                    return false;
        return true;
    }

    void appendTo (v3test::Channels& output, int frames) const
    {
        output.resize (block.size());
        for (size_t c = 0; c < block.size(); ++c)
            output[c].insert (output[c].end(), block[c].begin(), block[c].begin() + frames);
    }

    float** outputs() { return out.data(); }

private:
    ContractEngine& engine;
    const v3test::Channels& input;
    v3test::Channels block;
    std::vector<float*> in, out;
    int size;
    int position = 0;
};

// Everything an engine gives for a signal at one factor pair: blocks, then the flush.
// processed receives the frames the blocks gave before the flush.
v3test::Channels render (ContractEngine& engine, const v3test::Channels& input, int blockSize, std::vector<int>* flushed = nullptr,
                         size_t* processed = nullptr)
{
    v3test::Channels output;
    Feeder feeder (engine, input, blockSize);
    for (int status = 0; feeder.next (status);)
    {
        EXPECT_EQ (status, DspStatus::ok);
        feeder.appendTo (output, blockSize);
    }
    if (processed != nullptr)
        *processed = output.empty() ? 0 : output[0].size();
    for (int guard = 0; guard < 10000; ++guard)
    {
        const int frames = engine.flush (feeder.outputs());
        if (flushed != nullptr)
            flushed->push_back (frames);
        if (frames < 0)
            break;
        feeder.appendTo (output, frames);
    }
    return output;
}

v3test::Channels testSignal (int frames)
{
    auto noise = v3test::whiteNoise (frames, 77, 0.2f);
    const auto tone = v3test::sine (frames, 311.0, 44100.0, 0.3f);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] += tone[i];
    return { noise, v3test::sine (frames, 523.0, 44100.0) };
}

class EngineContract : public ::testing::TestWithParam<EngineRow>
{
protected:
    std::unique_ptr<ContractEngine> make (int channels = 2, int maxBlockSize = largestBlock)
    {
        auto engine = GetParam().make (channels, maxBlockSize);
        EXPECT_NE (engine, nullptr);
        return engine;
    }

    static int set (ContractEngine& engine, float stretch, float pitch) { return engine.setStretchPitch (stretch, &pitch); }
};

std::string rowName (const ::testing::TestParamInfo<EngineRow>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (EngineContract, EveryBlockOfTheGridIsDeliveredAtTheReportedNeed)
{
    const bool takesAll = GetParam().solo;
    // SOLO's first need at stretch 0.25, pitch 8 is 67712 frames: the signal must give it more
    // than one block. The feeder's last block (all that is left, under two needs) would pass its
    // input capacity at that pair, so SOLO skips it.
    const v3test::Channels input { testSignal (takesAll ? 4 * 44100 : 44100)[0] };
    for (const float stretch : gridStretches)
        for (const float pitch : gridPitches)
        {
            if (takesAll && stretch == 0.25f && pitch == 8.0f)
                continue;
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
            auto engine = make (1, playerBlock);
            if (! takesAll && (stretch * pitch < playerMinFactor || stretch * pitch > GetParam().maxProduct))
            {
                EXPECT_EQ (set (*engine, stretch, pitch), DspStatus::badArgument);
                continue;
            }
            ASSERT_EQ (set (*engine, stretch, pitch), DspStatus::ok);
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

TEST_P (EngineContract, RefusedProductsKeepTheFactorsInForce)
{
    const auto input = testSignal (30000);
    for (const auto& [stretch, pitch] : { std::pair { 0.25f, 0.125f }, std::pair { 0.5f, 0.125f }, std::pair { 0.0999f, 1.0f } })
    {
        auto engine = make();
        auto reference = make();
        ASSERT_EQ (set (*engine, 1.5f, 0.8f), DspStatus::ok);
        ASSERT_EQ (set (*reference, 1.5f, 0.8f), DspStatus::ok);
        if (GetParam().solo)
        {
            EXPECT_EQ (set (*engine, stretch, pitch), DspStatus::ok);
            continue;
        }
        EXPECT_EQ (set (*engine, stretch, pitch), DspStatus::badArgument);
        EXPECT_EQ (render (*engine, input, playerBlock), render (*reference, input, playerBlock))
            << "stretch " << stretch << " pitch " << pitch;
    }
}

TEST_P (EngineContract, OutputDoesNotDependOnTheBlockSize)
{
    if (GetParam().solo)
        GTEST_SKIP() << "PSOLA grains are placed per output block";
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

TEST_P (EngineContract, ResetRepeatsTheOutput)
{
    const auto input = testSignal (30000);
    auto engine = make();
    ASSERT_EQ (set (*engine, 0.8f, 1.25f), DspStatus::ok);
    const auto first = render (*engine, input, playerBlock);
    engine->reset();
    ASSERT_EQ (set (*engine, 0.8f, 1.25f), DspStatus::ok);
    EXPECT_EQ (render (*engine, input, playerBlock), first);
}

TEST_P (EngineContract, FlushGivesFullBlocksThenThePartialBlockThenMinusOne)
{
    if (GetParam().solo)
        GTEST_SKIP() << "SOLO's flush gives whole blocks until its marks run out";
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

TEST_P (EngineContract, ProcessFactorsResetAndFlushDoNotAllocate)
{
    const auto input = testSignal (60000);
    auto engine = make();
    ASSERT_EQ (set (*engine, 1.3f, 0.9f), DspStatus::ok);
    Feeder feeder (*engine, input, playerBlock);
    vendril::test::ScopedAllocationCount count;
    vendril::test::ScopedDspMemory dspMemory;
    int status = 0;
    for (int block = 0; block < 150 && feeder.next (status); ++block)
    {
        ASSERT_EQ (status, DspStatus::ok);
        if (block % 20 == 10)
        {
            ASSERT_EQ (set (*engine, block % 40 == 10 ? 2.5f : 0.7f, block % 40 == 10 ? 1.2f : 0.9f), DspStatus::ok);
        }
        if (block == 100)
        {
            // A new stream: the player resets and sets the factors again.
            engine->reset();
            ASSERT_EQ (set (*engine, 1.3f, 0.9f), DspStatus::ok);
        }
    }
    while (engine->flush (feeder.outputs()) > 0)
    {
    }
    EXPECT_EQ (count.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
}

INSTANTIATE_TEST_SUITE_P (Engines, EngineContract, ::testing::ValuesIn (enginecontract::engineRows()), rowName);
