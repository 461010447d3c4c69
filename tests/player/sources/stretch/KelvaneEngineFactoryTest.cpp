/*
 * Checks which engines KelvaneEngineFactory makes or refuses, and how a handle drives an engine it
 * has taken over. A table runs makeEngine with good and bad arguments and compares the status; a
 * real engine is then tried at its block limit. The last test adopts a hand-written CKelvaneProIf,
 * several of whose results are computed from the arguments, so a returned number shows which call
 * arrived and with what.
 */
#include "player/sources/stretch/KelvaneEngineFactory.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"

#include <gtest/gtest.h>

using hrbControllableAudio::KelvaneEngineFactory;
using hrbControllableAudio::StretchEngine;

namespace
{
struct FactoryCase
{
    const char* label;
    int mode, blockSize, channels;
    double rate;
    int expected;
};

class KelvaneEngineFactoryStatus : public ::testing::TestWithParam<FactoryCase>
{
};

TEST_P (KelvaneEngineFactoryStatus, AnswersTheEngineFactoriesStatus)
{
    const auto& c = GetParam();
    std::unique_ptr<StretchEngine> engine;
    EXPECT_EQ (KelvaneEngineFactory::getInstance().makeEngine (c.mode, c.blockSize, c.channels, c.rate, engine), c.expected);
    // The handle starts null and must be filled exactly when the status is ok, so a refusal may
    // not leave an engine behind.
    EXPECT_EQ (engine != nullptr, c.expected == DspStatus::ok);
}

// Each refused row differs from the efficientV3 row in one argument, so its status can be put down
// to that argument: 7 for the mode, or 1025 for the block size.
INSTANTIATE_TEST_SUITE_P (Table, KelvaneEngineFactoryStatus,
                          ::testing::Values (FactoryCase { "efficientV3", 11, 128, 2, 44100.0, DspStatus::ok },
                                             FactoryCase { "pro", 0, 128, 2, 44100.0, DspStatus::ok },
                                             FactoryCase { "transient", 1, 128, 2, 44100.0, DspStatus::ok },
                                             FactoryCase { "efficient", 2, 128, 2, 44100.0, DspStatus::ok },
                                             FactoryCase { "solo", 4, 128, 2, 44100.0, DspStatus::ok },
                                             FactoryCase { "soloResampled", 5, 128, 2, 44100.0, DspStatus::ok },
                                             FactoryCase { "unknownMode", 7, 128, 2, 44100.0, DspStatus::badArgument },
                                             FactoryCase { "blockTooLarge", 11, 1025, 2, 44100.0, DspStatus::badArgument },
                                             FactoryCase { "rateTooLow", 11, 128, 2, 7999.0, DspStatus::badSampleRate },
                                             FactoryCase { "noChannels", 11, 128, 0, 44100.0, DspStatus::badChannelCount }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (KelvaneEngineFactory, AV3EngineRefusesBlocksAboveItsCreationSize)
{
    std::unique_ptr<StretchEngine> engine;
    ASSERT_EQ (KelvaneEngineFactory::getInstance().makeEngine (11, 128, 2, 44100.0, engine), DspStatus::ok);
    EXPECT_GT (engine->setOutputBlockSize (128), 0);
    EXPECT_EQ (engine->setOutputBlockSize (129), -1);
    // setOutputBlockSize answers with a frame count, or -1 on refusal; the bound for stretch 0.25
    // must cover the count for the accepted 128.
    EXPECT_GE (engine->getMaxFramesNeeded (0.25f, 1.0f), engine->setOutputBlockSize (128));
}

/** A Pro-family engine that reports its calls and its deletion. */
class CountingProEngine final : public CKelvaneProIf
{
public:
    // The flag is held by reference and written in the destructor, so it must outlive the engine.
    explicit CountingProEngine (bool& deletedFlag) : deleted (deletedFlag) {}
    ~CountingProEngine() override { deleted = true; }

    int process (float**, int inFrames, float**) override { return inFrames; }
    int getFramesNeeded() override { return 0; }
    int setOutputBlockSize (int frames) override { return 3 * frames; }
    int getMaxFramesNeeded (float stretch, float) override { return static_cast<int> (100 / stretch); }
    int setStretchPitchAdjustStretch (float*, float, bool) override { return 0; }
    int setStretchPitch (float stretch, float* pitch, bool) override
    {
        *pitch = 0.5f;
        return static_cast<int> (stretch * 10);
    }
    int reset() override { return 42; }
    int flush (float**) override { return -1; }
    int getBufferedOutputFrames() override { return 0; }
    int setCoreOption (int) override { return 0; }
    int setFormantFactor (float factor) override { return static_cast<int> (factor * 100); }
    int setEnvelopeOrder (int) override { return 0; }
    double getInputPosition() override { return 0.0; }

private:
    bool& deleted;
};

TEST (KelvaneEngineFactory, AnAdoptedProEngineIsDrivenAndDestroyedThroughTheHandle)
{
    bool deleted = false;
    // Ownership of the raw pointer passes to the handle, so the test itself never deletes it.
    auto engine = KelvaneEngineFactory::adoptProEngine (new CountingProEngine (deleted));
    EXPECT_EQ (engine->setOutputBlockSize (128), 384);
    // Null buffers work here because this engine's process only hands back the input count.
    EXPECT_EQ (engine->process (nullptr, 77, nullptr), 77);
    float pitch = 2.0f;
    // 1.5 * 10 gives 15, and the 0.5 written through the pointer shows that the caller's own
    // variable was passed on.
    EXPECT_EQ (engine->setStretchPitch (1.5f, &pitch, false), 15);
    EXPECT_EQ (pitch, 0.5f);
    EXPECT_EQ (engine->setFormantFactor (0.25f), 25);
    EXPECT_EQ (engine->reset(), 42);
    EXPECT_EQ (engine->getMaxFramesNeeded (0.25f, 1.0f), 400);
    EXPECT_FALSE (deleted);
    // This resets the handle and so destroys the engine, unlike engine->reset() above, which calls
    // the engine's own method and returns 42.
    engine.reset();
    EXPECT_TRUE (deleted);
}
} // namespace
