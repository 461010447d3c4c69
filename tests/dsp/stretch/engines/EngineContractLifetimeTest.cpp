#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

// An engine's life from creation to destruction: odd call sequences, memory and threads.
namespace
{
using enginecontract::ContractEngine;
using enginecontract::EngineRow;
using enginecontract::Family;
using enginecontract::playerBlock;
using enginecontract::render;
using enginecontract::setFactors;
using enginecontract::testSignal;

class EngineContractLifetime : public ::testing::TestWithParam<EngineRow>
{
};

bool allowedProcessStatus (const EngineRow& row, int status)
{
    return status == DspStatus::ok || status == DspStatus::badArgument || (status == DspStatus::needsInput && row.family == Family::pro);
}

bool allowedFlushResult (int frames, int blockSize)
{
    return frames == -1 || (frames >= 0 && frames <= blockSize);
}

// Output buffers of one block and a guard zone behind it, filled with a sentinel.
class Outputs
{
public:
    Outputs (int channels, int blockSize) : samples (static_cast<size_t> (channels)), pointers (static_cast<size_t> (channels)), size (blockSize)
    {
        for (size_t c = 0; c < samples.size(); ++c)
        {
            samples[c].assign (static_cast<size_t> (blockSize + guard), sentinel);
            pointers[c] = samples[c].data();
        }
    }

    float** get()
    {
        for (auto& channel : samples)
            std::fill (channel.begin(), channel.end(), sentinel);
        return pointers.data();
    }

    // Frames up to `written` finite, everything from the block's end on untouched.
    bool sound (int written) const
    {
        for (const auto& channel : samples)
        {
            for (int i = 0; i < written; ++i)
                if (! std::isfinite (channel[static_cast<size_t> (i)]))
                    return false;
            for (size_t i = static_cast<size_t> (size); i < channel.size(); ++i)
                if (channel[i] != sentinel)
                    return false;
        }
        return true;
    }

private:
    static constexpr int guard = 256;
    static constexpr float sentinel = 3.25e7f;
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    int size;
};

// Channel counts and rates the short sequences run at: the suite's default, mono, the first count
// with a mix channel, the largest count every engine takes, and a high rate.
struct Format
{
    int channels;
    float sampleRate;
};
constexpr Format formats[] = { { 2, 44100.0f }, { 1, 44100.0f }, { 3, 44100.0f }, { 47, 44100.0f }, { 2, 96000.0f } };

// The player's blocks over the whole signal; every status and write checked.
void playBlocks (const EngineRow& row, ContractEngine& engine, const v3test::Channels& input, int blocks)
{
    Outputs out (static_cast<int> (input.size()), playerBlock);
    std::vector<float*> in (input.size());
    int position = 0;
    for (int block = 0; block < blocks; ++block)
    {
        const int need = engine.setOutputBlockSize (playerBlock);
        ASSERT_GE (need, 0);
        if (position + need > static_cast<int> (input[0].size()))
            return;
        for (size_t c = 0; c < input.size(); ++c)
            in[c] = const_cast<float*> (input[c].data()) + position;
        const int status = engine.process (in.data(), need, out.get());
        position += need;
        EXPECT_TRUE (allowedProcessStatus (row, status)) << status;
        EXPECT_TRUE (out.sound (status == DspStatus::ok ? playerBlock : 0));
    }
}

// Flushes until -1 (at most `limit` calls) into blocks of blockSize frames; every result and write
// checked. The count of calls.
int flushAll (ContractEngine& engine, int channels, int blockSize = playerBlock, int limit = 1000)
{
    Outputs out (channels, blockSize);
    for (int calls = 1; calls <= limit; ++calls)
    {
        const int frames = engine.flush (out.get());
        EXPECT_TRUE (allowedFlushResult (frames, blockSize)) << frames;
        EXPECT_TRUE (out.sound (std::max (frames, 0)));
        if (frames < 0)
            return calls;
    }
    ADD_FAILURE() << "the flush did not end";
    return limit;
}

// A running FNV-1a hash of output samples: compares long streams without storing them (and so
// without asking for memory).
struct OutputHash
{
    std::uint64_t value = 1469598103934665603ull;

    void add (float* const* out, int channels, int frames)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, &out[c][i], sizeof bits);
                value = (value ^ bits) * 1099511628211ull;
            }
    }
};

/** Four seconds of the player's work with every kind of change: a phase of 60 blocks at each of
    five factor pairs in turn, the block size changed every 20 blocks through five sizes, and every
    fourth phase flushed and reset first. The four seconds reach the ninth phase: every pair and
    every change from one pair to the next, every size and every change of size, two flushes and
    resets. Asks for no memory itself; returns the hash of everything the engine wrote and the
    number of unexpected statuses. */
struct Workout
{
    OutputHash hash;
    int oddStatuses = 0;

    void run (const EngineRow& row, ContractEngine& engine, const v3test::Channels& input, float** out, float** in)
    {
        constexpr int blockSizes[] = { 128, 1024, 64, 1, 512 };
        constexpr float stretches[] = { 1.3f, 0.7f, 2.5f, 1.0f, 0.3f };
        constexpr float pitches[] = { 0.9f, 1.2f, 0.5f, 2.0f, 1.0f };
        const int total = static_cast<int> (input[0].size());
        const int channels = static_cast<int> (input.size());
        long long produced = 0;
        int position = 0, block = 0;
        while (produced < 4 * 44100)
        {
            const int phase = block / 60;
            if (block % 60 == 0)
            {
                oddStatuses += setFactors (engine, stretches[phase % 5], pitches[phase % 5]) != DspStatus::ok;
                if (phase % 4 == 3)
                {
                    flush (engine, out, channels);
                    engine.reset();
                    oddStatuses += setFactors (engine, stretches[phase % 5], pitches[phase % 5]) != DspStatus::ok;
                }
            }
            const int size = blockSizes[(block / 20) % 5];
            const int need = engine.setOutputBlockSize (size);
            if (need < 0 || need > total)
            {
                ++oddStatuses;
                return;
            }
            if (position + need > total)
                position = 0;
            for (int c = 0; c < channels; ++c)
                in[c] = const_cast<float*> (input[static_cast<size_t> (c)].data()) + position;
            const int status = engine.process (in, need, out);
            oddStatuses += ! (status == DspStatus::ok || (status == DspStatus::needsInput && row.family == Family::pro));
            if (status == DspStatus::ok)
            {
                hash.add (out, channels, size);
                produced += size;
            }
            position += need;
            ++block;
        }
        flush (engine, out, channels);
    }

    void flush (ContractEngine& engine, float** out, int channels)
    {
        for (int calls = 0, frames = 0; calls < 1000 && (frames = engine.flush (out)) > 0; ++calls)
            hash.add (out, channels, frames);
    }
};

// Calls out of the usual order give only the statuses their operation allows, write nothing past
// the block and nothing that is not finite: a flush before any input, flushes after the -1, a
// process after a finished flush, a flush at block size 0, a reset in the middle of a flush and
// two resets in a row. After
// a reset the same input gives exactly a fresh engine's output.
TEST_P (EngineContractLifetime, OddSequencesGiveAllowedStatusesAndResetStartsAfresh)
{
    const EngineRow& row = GetParam();
    for (const auto& [channels, sampleRate] : formats)
    {
        SCOPED_TRACE (testing::Message() << channels << " channels at " << sampleRate << " Hz");
        const auto input = testSignal (9000, channels);
        auto engine = enginecontract::makeEngine (row, channels, 1024, sampleRate);
        auto fresh = enginecontract::makeEngine (row, channels, 1024, sampleRate);
        ASSERT_NE (engine, nullptr);
        ASSERT_EQ (setFactors (*engine, 1.25f, 0.8f), DspStatus::ok);
        ASSERT_EQ (setFactors (*fresh, 1.25f, 0.8f), DspStatus::ok);

        EXPECT_EQ (flushAll (*engine, channels), 1) << "a flush before any input delivers nothing";
        playBlocks (row, *engine, input, 30);
        flushAll (*engine, channels);
        EXPECT_EQ (flushAll (*engine, channels), 1) << "a flush after the -1 delivers nothing";
        playBlocks (row, *engine, input, 5);
        // At block size 0 (where an engine takes it) a flush writes at most the largest block.
        engine->setOutputBlockSize (0);
        flushAll (*engine, channels, 1024);

        EXPECT_EQ (engine->reset(), DspStatus::ok);
        ASSERT_EQ (setFactors (*engine, 1.25f, 0.8f), DspStatus::ok);
        playBlocks (row, *engine, input, 30);
        Outputs out (channels, playerBlock);
        const int first = engine->flush (out.get());
        EXPECT_TRUE (allowedFlushResult (first, playerBlock));
        EXPECT_EQ (engine->reset(), DspStatus::ok);
        EXPECT_EQ (engine->reset(), DspStatus::ok);
        ASSERT_EQ (setFactors (*engine, 1.25f, 0.8f), DspStatus::ok);
        EXPECT_EQ (render (*engine, input, playerBlock), render (*fresh, input, playerBlock));
    }
}

// Once the factory has returned, an engine asks for no memory at all, DSP blocks and operator new
// alike, whatever the calls: four seconds of processing across factor changes, block-size changes,
// flushes and resets run with every allocation failing and give exactly the output they give
// without the hooks.
TEST_P (EngineContractLifetime, NoMemoryIsAskedForAfterCreation)
{
    const EngineRow& row = GetParam();
    const auto input = testSignal (3 * 44100);
    std::vector<std::vector<float>> block (2, std::vector<float> (1024));
    float* out[] = { block[0].data(), block[1].data() };
    float* in[2] = {};

    auto unhooked = enginecontract::makeEngine (row);
    Workout expected;
    expected.run (row, *unhooked, input, out, in);

    auto engine = enginecontract::makeEngine (row);
    Workout hooked;
    std::size_t allocations = 0;
    int dspRequests = 0;
    {
        vendril::test::ScopedDspMemory dspMemory;
        dspMemory.failAfter (0);
        vendril::test::ScopedAllocationCount count;
        vendril::test::ScopedFailingAllocations failing;
        hooked.run (row, *engine, input, out, in);
        allocations = count.count();
        dspRequests = dspMemory.requests();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (dspRequests, 0);
    EXPECT_EQ (hooked.oddStatuses, 0);
    EXPECT_EQ (expected.oddStatuses, 0);
    EXPECT_NE (expected.hash.value, OutputHash {}.value) << "the engine wrote nothing";
    EXPECT_EQ (hooked.hash.value, expected.hash.value);
}

// A failure at any allocation step of the creation gives a null engine, 1000001 and no DSP block
// left alive; so does a failing operator new.
TEST_P (EngineContractLifetime, AFailureAtEveryAllocationStepLeavesNoEngine)
{
    const EngineRow& row = GetParam();
    int steps = 0;
    {
        vendril::test::ScopedDspMemory memory;
        std::unique_ptr<ContractEngine> engine;
        ASSERT_EQ (row.make (engine, 2, 1024, enginecontract::defaultRate), DspStatus::ok);
        steps = memory.requests();
        engine.reset();
        EXPECT_EQ (memory.liveBlocks(), 0);
    }
    ASSERT_GT (steps, 0);
    for (int successes = 0; successes < steps; ++successes)
    {
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (successes);
        std::unique_ptr<ContractEngine> engine;
        EXPECT_EQ (row.make (engine, 2, 1024, enginecontract::defaultRate), DspStatus::outOfMemory) << "after " << successes << " of " << steps;
        EXPECT_EQ (engine, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0) << "after " << successes << " of " << steps;
    }
    std::unique_ptr<ContractEngine> engine;
    int status = 0;
    {
        vendril::test::ScopedFailingAllocations failing;
        status = row.make (engine, 2, 1024, enginecontract::defaultRate);
    }
    EXPECT_EQ (status, DspStatus::outOfMemory);
    EXPECT_EQ (engine, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Engines, EngineContractLifetime, ::testing::ValuesIn (enginecontract::engineRows()), enginecontract::rowName);

// Engines of different rows run on different threads at once: four threads create, run, flush and
// destroy engines, and each output equals that of the same engine run alone. (The ThreadSanitizer
// build checks the shared tables on the way.)
TEST (EngineContractThreads, EnginesOfEveryRowRunOnFourThreadsAtOnce)
{
    const auto& rows = enginecontract::engineRows();
    const auto input = testSignal (12000);
    std::vector<v3test::Channels> alone;
    for (const auto& row : rows)
    {
        auto engine = enginecontract::makeEngine (row);
        setFactors (*engine, 0.9f, 1.1f);
        alone.push_back (render (*engine, input, playerBlock));
    }

    constexpr int threads = 4;
    std::vector<std::vector<v3test::Channels>> results (threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (int round = 0; round < 2; ++round)
                for (size_t r = static_cast<size_t> (t); r < rows.size(); r += threads)
                {
                    std::unique_ptr<ContractEngine> engine;
                    if (rows[r].make (engine, 2, 1024, enginecontract::defaultRate) != DspStatus::ok)
                    {
                        results[static_cast<size_t> (t)].push_back ({});
                        continue;
                    }
                    setFactors (*engine, 0.9f, 1.1f);
                    results[static_cast<size_t> (t)].push_back (render (*engine, input, playerBlock));
                }
        });
    for (auto& worker : workers)
        worker.join();

    for (int t = 0; t < threads; ++t)
    {
        size_t next = 0;
        for (int round = 0; round < 2; ++round)
            for (size_t r = static_cast<size_t> (t); r < rows.size(); r += threads)
                EXPECT_EQ (results[static_cast<size_t> (t)][next++], alone[r]) << rows[r].name << " on thread " << t;
    }
}
} // namespace
