#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

// Sizes and counts every engine must refuse without changing anything: creation block sizes,
// output block sizes and input blocks that do not match the frame need.
namespace
{
using enginecontract::ContractEngine;
using enginecontract::EngineRow;
using enginecontract::Family;
using enginecontract::setFactors;
using enginecontract::testSignal;

using enginecontract::playerBlock;
constexpr int guardFrames = 1024;
constexpr float sentinel = -1234.5f;

class EngineContractSizes : public ::testing::TestWithParam<EngineRow>
{
};

// Output buffers with a guard zone behind the block: a write past the block shows as a changed
// sentinel.
struct GuardedOutput
{
    explicit GuardedOutput (int channels, int blockSize)
        : samples (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (blockSize + guardFrames), sentinel)),
          pointers (static_cast<size_t> (channels)), size (blockSize)
    {
        for (size_t c = 0; c < samples.size(); ++c)
            pointers[c] = samples[c].data();
    }

    bool guardIntact() const
    {
        for (const auto& channel : samples)
            for (size_t i = static_cast<size_t> (size); i < channel.size(); ++i)
                if (channel[i] != sentinel)
                    return false;
        return true;
    }

    v3test::Channels samples;
    std::vector<float*> pointers;
    int size;
};

// Feeds input in the player's order from a running position and keeps the output; `before`
// may make a call of its own ahead of the block and tell how many input frames it consumed.
struct Stream
{
    Stream (ContractEngine& driven, const v3test::Channels& source) : engine (driven), input (source) {}

    ContractEngine& engine;
    const v3test::Channels& input;
    int position = 0;
    v3test::Channels output;

    const float* const* at (std::vector<float*>& pointers) const
    {
        for (size_t c = 0; c < input.size(); ++c)
            pointers[c] = const_cast<float*> (input[c].data()) + position;
        return pointers.data();
    }

    // One block of playerBlock frames; false once the input cannot give the need.
    bool block (int& status)
    {
        const int need = engine.setOutputBlockSize (playerBlock);
        if (need < 0 || position + need > static_cast<int> (input[0].size()))
            return false;
        std::vector<float*> in (input.size());
        GuardedOutput out (static_cast<int> (input.size()), playerBlock);
        status = engine.process (const_cast<float**> (at (in)), need, out.pointers.data());
        position += need;
        EXPECT_TRUE (out.guardIntact());
        if (status == DspStatus::ok)
            append (out);
        return true;
    }

    void append (const GuardedOutput& out)
    {
        output.resize (out.samples.size());
        for (size_t c = 0; c < out.samples.size(); ++c)
            output[c].insert (output[c].end(), out.samples[c].begin(), out.samples[c].begin() + out.size);
    }
};

// The factories take block sizes 0 .. 1024 and refuse everything else with 5000003.
TEST_P (EngineContractSizes, CreationBlockSizes)
{
    for (const int blockSize : { 0, 1, 128, 1024 })
    {
        std::unique_ptr<ContractEngine> engine;
        EXPECT_EQ (GetParam().make (engine, 2, blockSize, enginecontract::defaultRate), DspStatus::ok) << blockSize;
        EXPECT_NE (engine, nullptr);
    }
    for (const int blockSize : { 1025, -1, INT_MIN, INT_MAX })
    {
        std::unique_ptr<ContractEngine> engine;
        EXPECT_EQ (GetParam().make (engine, 2, blockSize, enginecontract::defaultRate), DspStatus::badArgument) << blockSize;
        EXPECT_EQ (engine, nullptr);
    }
}

// An output block size above the limit (the creation size for V3 engines, 1024 for the Pro family;
// SOLO V3 takes any size) or below 0 is refused with -1 and the size in force stays: the need and
// the next block are those of the old size, and nothing is written past it.
TEST_P (EngineContractSizes, RefusedOutputBlockSizesKeepTheOldSize)
{
    const EngineRow& row = GetParam();
    const auto input = testSignal (40000);
    for (const int created : { 1024, 256 })
    {
        SCOPED_TRACE (testing::Message() << "created for " << created);
        auto engine = enginecontract::makeEngine (row, 2, created);
        auto reference = enginecontract::makeEngine (row, 2, created);
        ASSERT_EQ (setFactors (*engine, 1.2f, 0.9f), DspStatus::ok);
        ASSERT_EQ (setFactors (*reference, 1.2f, 0.9f), DspStatus::ok);
        Stream stream { *engine, input };
        Stream expected { *reference, input };
        std::vector<int> refused { -1, INT_MIN };
        if (! row.anyBlockSize)
            refused.insert (refused.end(), { row.family == Family::v3 ? created + 1 : 1025, INT_MAX });
        for (int block = 0, status = 0, expectedStatus = 0; block < 60; ++block)
        {
            if (block == 30)
            {
                const int need = engine->setOutputBlockSize (playerBlock);
                for (const int size : refused)
                {
                    EXPECT_EQ (engine->setOutputBlockSize (size), -1) << size;
                    EXPECT_EQ (engine->getFramesNeeded(), need) << size;
                }
            }
            ASSERT_TRUE (expected.block (expectedStatus));
            ASSERT_TRUE (stream.block (status));
            ASSERT_EQ (status, expectedStatus);
        }
        EXPECT_EQ (stream.output, expected.output);
    }
}

// Input blocks that do not fit are refused and change nothing. More than the engine can hold:
// 5000003, nothing consumed. A negative count: 5000003. Less than the need: the Pro family keeps
// it and waits for the rest (-1), the V3 engines refuse it (5000003) and consume nothing; either
// way nothing is lost and the output is that of a stream without the odd call.
TEST_P (EngineContractSizes, InputBlocksThatDoNotFitLoseNothing)
{
    const EngineRow& row = GetParam();
    const auto input = testSignal (30000);
    constexpr int hugeBlock = 1 << 20;
    const v3test::Channels huge (2, std::vector<float> (hugeBlock, 0.25f));
    std::vector<float*> hugePointers { const_cast<float*> (huge[0].data()), const_cast<float*> (huge[1].data()) };

    auto reference = enginecontract::makeEngine (row);
    ASSERT_EQ (setFactors (*reference, 0.9f, 1.1f), DspStatus::ok);
    Stream expected { *reference, input };
    for (int status = 0; expected.block (status);)
        ASSERT_EQ (status, DspStatus::ok);

    auto engine = enginecontract::makeEngine (row);
    ASSERT_EQ (setFactors (*engine, 0.9f, 1.1f), DspStatus::ok);
    Stream stream { *engine, input };
    bool shortBlockTried = false;
    for (int block = 0;; ++block)
    {
        const int need = engine->setOutputBlockSize (playerBlock);
        GuardedOutput out (2, playerBlock);
        if (block == 5 || block == 40)
        {
            EXPECT_EQ (engine->process (hugePointers.data(), hugeBlock, out.pointers.data()), DspStatus::badArgument);
            EXPECT_EQ (engine->process (hugePointers.data(), -1, out.pointers.data()), DspStatus::badArgument);
            EXPECT_EQ (engine->process (hugePointers.data(), INT_MIN, out.pointers.data()), DspStatus::badArgument);
            EXPECT_EQ (engine->getFramesNeeded(), need);
        }
        if (block >= 20 && ! shortBlockTried && need >= 2 && stream.position + need <= static_cast<int> (input[0].size()))
        {
            shortBlockTried = true;
            std::vector<float*> in (2);
            const int status = engine->process (const_cast<float**> (stream.at (in)), need - 1, out.pointers.data());
            if (row.family == Family::v3)
            {
                EXPECT_EQ (status, DspStatus::badArgument);
                EXPECT_EQ (engine->getFramesNeeded(), need);
            }
            else
            {
                // The need may be planned for more than one block: a block can come early.
                ASSERT_TRUE (status == DspStatus::needsInput || status == DspStatus::ok) << status;
                stream.position += need - 1;
                if (status == DspStatus::needsInput)
                {
                    const int rest = engine->getFramesNeeded();
                    ASSERT_GT (rest, 0);
                    ASSERT_LE (stream.position + rest, static_cast<int> (input[0].size()));
                    EXPECT_EQ (engine->process (const_cast<float**> (stream.at (in)), rest, out.pointers.data()), DspStatus::ok);
                    stream.position += rest;
                }
                EXPECT_TRUE (out.guardIntact());
                stream.append (out);
                continue;
            }
        }
        EXPECT_TRUE (out.guardIntact());
        int status = 0;
        if (! stream.block (status))
            break;
        ASSERT_EQ (status, DspStatus::ok) << "block " << block;
    }
    EXPECT_TRUE (shortBlockTried);
    if (row.family == Family::v3)
    {
        EXPECT_EQ (stream.output, expected.output);
        return;
    }
    // The Pro family took the input in other portions (the "Efficient" engine's need is a whole
    // number of analysis hops), so the stream ends after another count of blocks; up to there the
    // output is the same. SOLO places its marks as the input comes, so its output depends on the
    // portions: there only the running stream is checked.
    ASSERT_FALSE (stream.output.empty());
    const size_t common = std::min (stream.output[0].size(), expected.output[0].size());
    EXPECT_GT (common, expected.output[0].size() - 16 * playerBlock);
    if (row.solo)
        return;
    for (size_t c = 0; c < 2; ++c)
    {
        auto diff = std::mismatch (stream.output[c].begin(), stream.output[c].begin() + static_cast<long> (common), expected.output[c].begin());
        EXPECT_TRUE (diff.first == stream.output[c].begin() + static_cast<long> (common))
            << "channel " << c << " at " << (diff.first - stream.output[c].begin()) << " of " << common;
    }
}

INSTANTIATE_TEST_SUITE_P (Engines, EngineContractSizes, ::testing::ValuesIn (enginecontract::engineRows()), enginecontract::rowName);

// Input beyond the need is kept for later blocks, or refused whole when it does not fit; it is
// never dropped. So at any factors, with or without surplus, the stream's whole output (blocks and
// flush) keeps the duration law to within one block: stretch x the input the engine took.
TEST_P (EngineContractSizes, SurplusInputIsKeptOrRefusedNeverDropped)
{
    const EngineRow& row = GetParam();
    const std::pair<float, float> factors[] = { { 1.5f, 1.0f }, { 0.025f, 4.0f }, { 0.0125f, 8.0f }, { 0.3f, 0.4f }, { 3.0f, 3.0f } };
    const auto input = v3test::whiteNoise (400000, 5, 0.3f);
    const std::vector<float> silence (static_cast<size_t> (playerBlock));
    for (const auto& [stretch, pitch] : factors)
        for (const bool surplus : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch << (surplus ? " with surplus" : ""));
            auto engine = enginecontract::makeEngine (row, 1);
            if (setFactors (*engine, stretch, pitch) != DspStatus::ok)
                continue;
            const int largest = engine->getMaxFramesNeeded (stretch, pitch);
            ASSERT_EQ (setFactors (*engine, stretch, pitch), DspStatus::ok);
            const int extra = std::max (largest, 4096);
            long long taken = 0, delivered = 0;
            std::vector<float> out (static_cast<size_t> (playerBlock));
            float* outPointer = out.data();
            for (int block = 0; block < 40; ++block)
            {
                const int need = engine->setOutputBlockSize (playerBlock);
                ASSERT_GE (need, 0);
                int frames = surplus && block % 3 == 1 ? need + extra : need;
                if (taken + frames > static_cast<long long> (input.size()))
                    break;
                float* in = const_cast<float*> (input.data()) + taken;
                int status = engine->process (&in, frames, &outPointer);
                if (status == DspStatus::badArgument && frames > need)
                {
                    // Refused whole: the need alone must go through.
                    frames = need;
                    status = engine->process (&in, frames, &outPointer);
                }
                ASSERT_TRUE (status == DspStatus::ok || (status == DspStatus::needsInput && row.family == enginecontract::Family::pro))
                    << "block " << block << ": " << status;
                taken += frames;
                if (status == DspStatus::ok)
                    delivered += playerBlock;
            }
            for (int frames = 0; (frames = engine->flush (&outPointer)) > 0;)
                delivered += frames;
            EXPECT_NEAR (static_cast<double> (delivered), static_cast<double> (taken) * stretch, playerBlock) << "taken " << taken;
            EXPECT_EQ (engine->droppedFrames(), 0);
        }
}

// The largest first call an engine takes for the most extreme factors, of a 2 kHz tone (for the
// SOLO engines some 3600 pitch marks at once, more than their list holds), and the blocks after
// it ask for no memory, and every block is delivered.
TEST_P (EngineContractSizes, AHugeFirstCallAsksForNoMemory)
{
    const EngineRow& row = GetParam();
    auto engine = enginecontract::makeEngine (row, 1);
    const int largest = engine->getMaxFramesNeeded (0.1f, 4.0f);
    const auto input = v3test::sine (largest + 100000, 2000.0, 44100.0);
    GuardedOutput out (1, playerBlock);
    int at = 0;
    std::size_t allocations = 0;
    int dspRequests = 0;
    for (int block = 0; block < 300; ++block)
    {
        vendril::test::ScopedDspMemory dspMemory;
        vendril::test::ScopedAllocationCount count;
        const int need = engine->setOutputBlockSize (playerBlock);
        const int frames = block == 0 ? std::max (largest, need) : need;
        float* in = const_cast<float*> (input.data()) + at;
        const int status = engine->process (&in, frames, out.pointers.data());
        at += frames;
        allocations += count.count();
        dspRequests += dspMemory.requests();
        ASSERT_EQ (status, DspStatus::ok) << "block " << block << ", " << frames << " frames";
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (dspRequests, 0);
}

// getMaxFramesNeeded bounds the need of a largest block at every factor pair the engine takes,
// high pitches at tiny stretches included. A V3 engine answers one value whatever the arguments and
// refuses a stretch below its minimum factor, where that would not hold; a Pro-family engine (the
// SOLO modes included, whose needs after the first block follow the pitch marks they find) answers
// for the factors given (refusing pairs whose first block its buffers cannot hold), and its first
// blocks there are served with the needs they report.
TEST_P (EngineContractSizes, TheLargestNeedBoundsEveryPairTheEngineTakes)
{
    const EngineRow& row = GetParam();
    constexpr float stretches[] = { 0.01f, 0.0125f, 0.025f, 0.1f, 0.25f, 1.0f, 4.0f, 12.0f };
    constexpr float pitches[] = { 0.05f, 0.125f, 0.5f, 1.0f, 2.0f, 8.0f, 20.0f };
    constexpr int proBlocks = 2;
    constexpr float soloCapacityStretch = 0.1f;
    const auto input = v3test::whiteNoise (800000, 9, 0.3f);
    std::vector<float> out (1024);
    float* outPointer = out.data();
    int taken = 0;
    for (const float rate : { 44100.0f, 96000.0f })
    {
        // One engine per rate, reset before every pair's blocks; a refused pair changes nothing.
        auto engine = enginecontract::makeEngine (row, 1, 1024, rate);
        for (const float stretch : stretches)
            for (const float pitch : pitches)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, stretch " << stretch << " pitch " << pitch);
                if (setFactors (*engine, stretch, pitch) != DspStatus::ok)
                {
                    EXPECT_FALSE (row.solo && row.family == Family::v3) << "SOLO V3 takes every pair within 1/128 .. 128";
                    continue;
                }
                ++taken;
                if (row.family == Family::v3)
                {
                    const int need = engine->setOutputBlockSize (1024);
                    const int bound = engine->getMaxFramesNeeded (stretch, pitch);
                    EXPECT_LE (need, bound);
                    EXPECT_EQ (bound, engine->getMaxFramesNeeded (1.0f, 1.0f));
                    continue;
                }
                const int bound = engine->getMaxFramesNeeded (stretch, pitch);
                engine->reset();
                // Below the stretch its input capacity is sized for, SOLO's needs saturate at that
                // capacity and its blocks may wait for the input held to be used.
                if (row.solo && stretch < soloCapacityStretch)
                {
                    EXPECT_LE (engine->setOutputBlockSize (1024), bound);
                    continue;
                }
                long long at = 0;
                for (int block = 0; block < proBlocks; ++block)
                {
                    const int need = engine->setOutputBlockSize (1024);
                    ASSERT_LE (need, bound) << "block " << block;
                    ASSERT_LE (at + need, static_cast<long long> (input.size()));
                    float* in = const_cast<float*> (input.data()) + at;
                    ASSERT_EQ (engine->process (&in, need, &outPointer), DspStatus::ok) << "block " << block << ", " << need << " frames";
                    at += need;
                }
            }
    }
    EXPECT_GT (taken, 20);
}
} // namespace
