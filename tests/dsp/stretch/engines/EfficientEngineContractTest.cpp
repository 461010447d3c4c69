// The engine contract for the "Efficient" modes of makeProEngine, as a table of factory rows that
// the shared engine contract suite can take over: blocks are always delivered for the reported
// need, flush ends with -1 and stays there, and nothing on the render path allocates.
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/stretch/common/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct EngineRow
{
    const char* name;
    int mode;
};

// gtest builds a new fixture for each test and row, so the engine, the buffers and the read
// position are not carried from one test to the next.
class EfficientEngineContract : public ::testing::TestWithParam<EngineRow>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without an engine.
        ASSERT_EQ (makeProEngine (&engine, 1024, 2, 44100.0f, GetParam().mode), DspStatus::ok);
        input = { v3test::whiteNoise (400000, 31, 0.3f), v3test::sine (400000, 523.0, 44100.0) };
        for (auto& channel : block)
            channel.assign (1024, 0.0f);
        // These pointers stay valid because the buffers are not resized after this. Each holds
        // 1024 frames, the largest block the engine was made for.
        out[0] = block[0].data();
        out[1] = block[1].data();
    }

    void TearDown() override { destroyProEngine (&engine); }

    /** One block of `frames` frames fed with exactly the reported need. */
    int nextBlock (int frames)
    {
        // Setting the block size also returns the input need of the next process call, so it has
        // to come first for every block.
        const int need = engine->setOutputBlockSize (frames);
        // Running out of input is reported as an error status, so the caller's assertion fails
        // before anything is read past the signal's end.
        if (need < 0 || position + need > static_cast<int> (input[0].size()))
            return DspStatus::badArgument;
        float* in[2] = { input[0].data() + position, input[1].data() + position };
        // The position moves on whatever process returns, so a later block does not see the same
        // input again.
        position += need;
        return engine->process (in, need, out);
    }

    CKelvaneProIf* engine = nullptr;
    v3test::Channels input;
    std::vector<float> block[2];
    float* out[2] = { nullptr, nullptr };
    int position = 0;
};

TEST_P (EfficientEngineContract, DeliversEveryBlockForTheReportedNeedOverThePlayersFactors)
{
    for (const float stretch : { 0.5f, 1.0f, 2.0f })
        for (const float requested : { 0.75f, 1.0f, 1.5f })
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << requested);
            engine->reset();
            // The engine takes the pitch by address, so it gets a copy and the loop value stays as
            // it was.
            float pitch = requested;
            ASSERT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
            // Forty blocks alternate between 128 and 1000 frames, 22560 output frames for each
            // factor pair.
            for (int i = 0; i < 40; ++i)
                ASSERT_EQ (nextBlock (i % 2 == 0 ? 128 : 1000), DspStatus::ok) << "block " << i;
            int flushed = 0, frames = 0;
            // The guard ends the loop after 1000 calls if the flush goes on delivering. That case,
            // or a result of 0, then fails the check for -1 below.
            for (int guard = 0; guard < 1000 && (frames = engine->flush (out)) > 0; ++guard)
                flushed += frames;
            EXPECT_EQ (frames, -1);
            EXPECT_GT (flushed, 0);
            EXPECT_EQ (engine->flush (out), -1);
            // Each factor pair starts again at the head of the input, so the need of all nine
            // pairs does not add up against its 400000 frames.
            position = 0;
        }
}

TEST_P (EfficientEngineContract, RenderPathDoesNotAllocate)
{
    float pitch = 0.9f;
    ASSERT_EQ (engine->setStretchPitch (1.3f, &pitch, false), DspStatus::ok);
    // This block is rendered before the counters exist, so the counts cover only what follows it.
    ASSERT_EQ (nextBlock (128), DspStatus::ok);

    vendril::test::ScopedAllocationCount count;
    vendril::test::ScopedDspMemory dspMemory;
    for (int i = 0; i < 60; ++i)
    {
        // The pitch is assigned anew for each block because the call below may write through the
        // pointer. It is 1.2 at blocks 5, 15, 25 and so on.
        pitch = i % 10 == 5 ? 1.2f : 0.9f;
        // The stretch changes every ten blocks: 1.3 for blocks 0 to 9, 0.7 for 10 to 19, then 1.3
        // again.
        ASSERT_EQ (engine->setStretchPitch (i % 20 < 10 ? 1.3f : 0.7f, &pitch, true), DspStatus::ok);
        // Every third block has 1024 frames and the rest 128. The text after the assertion is
        // built only on failure, so it adds nothing to the count while the test passes.
        ASSERT_EQ (nextBlock (i % 3 == 0 ? 1024 : 128), DspStatus::ok) << "block " << i;
    }
    while (engine->flush (out) > 0)
    {
    }
    // Reset and a new pair of factors belong to the counted stretch too, so they must come before
    // the counters are read.
    engine->reset();
    pitch = 1.0f;
    engine->setStretchPitch (1.0f, &pitch, false);
    EXPECT_EQ (count.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
}

INSTANTIATE_TEST_SUITE_P (Rows, EfficientEngineContract,
                          ::testing::Values (EngineRow { "Efficient", proEngineEfficient },
                                             EngineRow { "EfficientMode3", proEngineEfficientAlternative }),
                          [] (const ::testing::TestParamInfo<EngineRow>& row) { return std::string (row.param.name); });
} // namespace
