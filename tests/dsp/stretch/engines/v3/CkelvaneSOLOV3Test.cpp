#include "dsp/stretch/engines/v3/CkelvaneSOLOV3.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// The SOLO V3 engine (V3 type 3): its analysis length, block sizes, ignored options, fallback
// need, factor refusals and the factory's minimum-factor rule.
namespace
{
struct V3Deleter
{
    void operator() (CKelvaneProV3If* engine) const { destroyV3Engine (engine); }
};
using V3Ptr = std::unique_ptr<CKelvaneProV3If, V3Deleter>;

V3Ptr makeSoloV3 (int blockSize = 512, float rate = 44100.0f, float minFactor = 0.1f)
{
    CKelvaneProV3If* engine = nullptr;
    EXPECT_EQ (makeV3Engine (&engine, blockSize, 1, rate, v3EngineSoloV3, minFactor), DspStatus::ok);
    return V3Ptr (engine);
}

TEST (CkelvaneSOLOV3, AnalysisLengthFollowsTheRate)
{
    for (const auto& [rate, length] : { std::pair { 44100.0f, 2048 }, std::pair { 48000.0f, 2048 }, std::pair { 63999.0f, 2048 },
                                        std::pair { 96000.0f, 4096 }, std::pair { 192000.0f, 8192 } })
        EXPECT_EQ (dynamic_cast<CkelvaneSOLOV3&> (*makeSoloV3 (512, rate)).getAnalysisLength(), length) << rate;
}

TEST (CkelvaneSOLOV3, BeforeTheFirstMarksTheNeedFallsBackToTheAnalysisLength)
{
    auto engine = makeSoloV3 (256);
    // L / min(stretch, 1) + L + block, at least bufferBound = max(2 x block, 2.5 L) = 5120 and the
    // analysis's look-ahead of two frames and two blocks.
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (2.0f, &pitch, false), DspStatus::ok);
    EXPECT_EQ (engine->setOutputBlockSize (256), 5120);
    ASSERT_EQ (engine->setStretchPitch (0.5f, &pitch, false), DspStatus::ok);
    EXPECT_EQ (engine->setOutputBlockSize (256), 4096 + 2048 + 256);
    // A block above the creation size is accepted; the look-ahead then decides.
    EXPECT_EQ (engine->setOutputBlockSize (4000), 2 * 2048 + 2 * 4000);
    EXPECT_EQ (engine->setOutputBlockSize (-1), -1);
}

TEST (CkelvaneSOLOV3, TheFirstBlockCompletesAtTheReportedNeedForEveryBlockSize)
{
    const auto tone = v3test::sine (40000, 220.0, 44100.0);
    for (const int blockSize : { 128, 512, 1024 })
    {
        auto engine = makeSoloV3 (blockSize);
        std::vector<float> block (static_cast<size_t> (blockSize));
        float* out = block.data();
        const int need = engine->setOutputBlockSize (blockSize);
        float* in = const_cast<float*> (tone.data());
        EXPECT_EQ (engine->process (&in, need, &out), DspStatus::ok) << blockSize;
    }
}

// A loud tone is heard from the first block on, at every factor pair: the first block, fed the
// need reported before any mark exists, is not far below the level the stream settles at.
TEST (CkelvaneSOLOV3, ALoudToneIsAudibleFromTheFirstBlock)
{
    constexpr int blockSize = 512;
    const auto tone = v3test::sine (400000, 147.0, 44100.0);
    for (const auto& [stretch, pitch] : { std::pair { 1.0f, 1.0f }, std::pair { 0.5f, 1.0f }, std::pair { 2.0f, 1.0f },
                                          std::pair { 1.0f, 1.5f }, std::pair { 0.1f, 0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
        auto engine = makeSoloV3 (blockSize);
        float p = pitch;
        ASSERT_EQ (engine->setStretchPitch (stretch, &p, false), DspStatus::ok);
        std::vector<float> output, block (blockSize);
        float* out = block.data();
        size_t position = 0;
        for (int b = 0; b < 24; ++b)
        {
            const int need = engine->setOutputBlockSize (blockSize);
            ASSERT_LE (position + static_cast<size_t> (need), tone.size());
            float* in = const_cast<float*> (tone.data()) + position;
            ASSERT_EQ (engine->process (&in, need, &out), DspStatus::ok) << "block " << b;
            position += static_cast<size_t> (need);
            output.insert (output.end(), block.begin(), block.end());
        }
        const double steady = v3test::rms (output, 12 * blockSize, 24 * blockSize);
        ASSERT_GT (steady, 0.2);
        EXPECT_GT (v3test::rms (output, 0, blockSize), 0.5 * steady);
    }
}

TEST (CkelvaneSOLOV3, OptionsReturnZeroAndChangeNothing)
{
    const auto input = v3test::sine (40000, 330.0, 44100.0);
    std::vector<std::vector<float>> outputs;
    for (const bool touched : { false, true })
    {
        auto engine = makeSoloV3 (512);
        float pitch = 1.2f;
        ASSERT_EQ (engine->setStretchPitch (1.3f, &pitch, false), DspStatus::ok);
        if (touched)
        {
            EXPECT_EQ (engine->setFormantFactor (1.5f), 0);
            EXPECT_EQ (engine->setEnvelopeOrder (40), 0);
            EXPECT_EQ (engine->setCoreOption (3), 0);
            EXPECT_EQ (engine->setCoreFlags (true, true), 0);
        }
        std::vector<float> output, block (512);
        float* out = block.data();
        size_t position = 0;
        for (int need = engine->setOutputBlockSize (512); position + static_cast<size_t> (need) <= input.size();
             need = engine->setOutputBlockSize (512))
        {
            float* in = const_cast<float*> (input.data()) + position;
            ASSERT_EQ (engine->process (&in, need, &out), DspStatus::ok);
            position += static_cast<size_t> (need);
            output.insert (output.end(), block.begin(), block.end());
        }
        EXPECT_GT (output.size(), 20000u);
        outputs.push_back (output);
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

TEST (CkelvaneSOLOV3, RefusesUnusableFactorsAndShortInput)
{
    auto engine = makeSoloV3 (512);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (0.5f, &pitch, false), DspStatus::ok);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [stretch, refused] : { std::pair { nan, 1.0f }, std::pair { 0.0f, 1.0f }, std::pair { 1.0f, -2.0f },
                                            std::pair { std::numeric_limits<float>::infinity(), 1.0f }, std::pair { 1e-6f, 1.0f },
                                            std::pair { 1.0f, 1e6f } })
    {
        float p = refused;
        EXPECT_EQ (engine->setStretchPitch (stretch, &p, false), DspStatus::badArgument);
    }
    for (const float stretch : { 1.0f / 128.0f, 128.0f })
    {
        float p = 1.0f;
        EXPECT_EQ (engine->setStretchPitch (stretch, &p, false), DspStatus::ok);
    }
    ASSERT_EQ (engine->setStretchPitch (0.5f, &pitch, false), DspStatus::ok);
    const int need = engine->setOutputBlockSize (512);
    std::vector<float> input (static_cast<size_t> (need), 0.1f), block (512);
    float* in = input.data();
    float* out = block.data();
    EXPECT_EQ (engine->process (&in, need - 1, &out), DspStatus::badArgument);
    EXPECT_EQ (engine->setOutputBlockSize (512), need);
}

TEST (CkelvaneSOLOV3, ATinyMinimumFactorIsRefusedPromptly)
{
    const auto start = std::chrono::steady_clock::now();
    vendril::test::ScopedDspMemory memory;
    CKelvaneProV3If* engine = reinterpret_cast<CKelvaneProV3If*> (&engine);
    EXPECT_EQ (makeV3Engine (&engine, 512, 1, 44100.0f, v3EngineSoloV3, 1e-6f), DspStatus::badArgument);
    EXPECT_EQ (engine, nullptr);
    EXPECT_EQ (memory.requests(), 0);
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0);
}

TEST (CkelvaneSOLOV3, AFailureAtEveryAllocationStepLeavesNoEngineAndNoMemory)
{
    int successes = 0;
    for (;; ++successes)
    {
        vendril::test::ScopedDspMemory memory;
        memory.failAfter (successes);
        CKelvaneProV3If* engine = reinterpret_cast<CKelvaneProV3If*> (&engine);
        const int status = makeV3Engine (&engine, 512, 2, 44100.0f, v3EngineSoloV3, 0.1f);
        if (status == DspStatus::ok)
        {
            EXPECT_EQ (destroyV3Engine (engine), DspStatus::ok);
            EXPECT_EQ (memory.liveBlocks(), 0);
            break;
        }
        EXPECT_EQ (status, DspStatus::outOfMemory) << successes;
        EXPECT_EQ (engine, nullptr);
        EXPECT_EQ (memory.liveBlocks(), 0) << successes;
        ASSERT_LT (successes, 500);
    }
    EXPECT_GT (successes, 5);
    vendril::test::ScopedFailingAllocations failing;
    CKelvaneProV3If* engine = reinterpret_cast<CKelvaneProV3If*> (&engine);
    EXPECT_EQ (makeV3Engine (&engine, 512, 2, 44100.0f, v3EngineSoloV3, 0.1f), DspStatus::outOfMemory);
    EXPECT_EQ (engine, nullptr);
}
} // namespace
