/*
 * Checks the factory's two efficient modes against the input, against each other and against a
 * bare vocoder. Every test gets its engine from one helper, which creates it and sets the factors,
 * and then either hands a whole signal to the block runner or makes the calls itself. A block made
 * by hand has a fixed order: set the output block size, which returns the input frames needed,
 * pass that many to process, then move the input position on by the same number.
 */
#include "dsp/stretch/engines/pro/CkelvaneClassic.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/ProEngineFactory.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/stretch/support/McEngineTestSupport.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using mctest::ProPtr;
using v3test::Channels;

ProPtr makeEfficient (int mode, int channels, float stretch, float pitch, int blockSize = 1024)
{
    CKelvaneProIf* engine = nullptr;
    // EXPECT is used because GoogleTest's ASSERT macros return without a value, which a function
    // returning ProPtr cannot do.
    EXPECT_EQ (makeProEngine (&engine, blockSize, channels, 44100.0f, mode), DspStatus::ok);
    EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    return ProPtr (engine);
}

Channels material (int frames)
{
    auto left = v3test::whiteNoise (frames, 9, 0.2f);
    const auto tone = v3test::sine (frames, 311.0, 44100.0, 0.3f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] += tone[i];
    return { left, v3test::sine (frames, 523.0, 44100.0) };
}

TEST (CkelvaneClassic, IdentityIsAlignedWithTheInput)
{
    auto engine = makeEfficient (proEngineEfficient, 2, 1.0f, 1.0f, 128);
    const auto input = material (60000);
    const auto run = v3test::runBlocks (*engine, input, 128);
    ASSERT_EQ (run.status, 0);
    for (size_t c = 0; c < 2; ++c)
    {
        // 80 dB leaves room for an error of only 1/10000 of the signal's amplitude.
        EXPECT_GE (v3test::snrDb (input[c], run.output[c], 1000, 50000), 80.0) << "channel " << c;
    }
}

TEST (CkelvaneClassic, BothModesGiveTheSameOutput)
{
    const auto input = material (40000);
    auto two = makeEfficient (proEngineEfficient, 2, 1.3f, 0.8f);
    auto three = makeEfficient (proEngineEfficientAlternative, 2, 1.3f, 0.8f);
    const auto a = v3test::runBlocks (*two, input, 1024);
    const auto b = v3test::runBlocks (*three, input, 1024);
    ASSERT_EQ (a.status, 0);
    // The comparison is exact, sample for sample and in length, so rounding that differs between
    // the modes fails it.
    EXPECT_EQ (a.output, b.output);
}

// The adapter forwards every operation to a vocoder made with the same arguments, so both give
// the same output, frame needs and positions; the formant and envelope calls change nothing.
TEST (CkelvaneClassic, ForwardsToItsVocoder)
{
    const auto input = material (40000);
    auto engine = makeEfficient (proEngineEfficient, 2, 1.2f, 0.9f, 256);
    auto vocoder = mctest::makeMc (2, 44100.0f, 0, 256);
    float pitch = 0.9f;
    ASSERT_EQ (vocoder->setStretchPitch (1.2f, &pitch, false), DspStatus::ok);
    EXPECT_EQ (engine->setFormantFactor (0.5f), 0);
    EXPECT_EQ (engine->setEnvelopeOrder (64), 0);
    EXPECT_EQ (engine->setCoreOption (1), DspStatus::ok);
    EXPECT_EQ (vocoder->setCoreOption (1), DspStatus::ok);
    EXPECT_EQ (engine->getMaxFramesNeeded (2.0f, 1.0f), vocoder->getMaxFramesNeeded (2.0f, 1.0f));
    EXPECT_EQ (engine->getBufferedOutputFrames(), vocoder->getBufferedOutputFrames());

    Channels out (2, std::vector<float> (256)), expected (2, std::vector<float> (256));
    float* outPointers[2] = { out[0].data(), out[1].data() };
    float* expectedPointers[2] = { expected[0].data(), expected[1].data() };
    int position = 0;
    for (int block = 0; block < 60; ++block)
    {
        const int need = engine->setOutputBlockSize (256);
        ASSERT_EQ (vocoder->setOutputBlockSize (256), need);
        ASSERT_EQ (engine->getFramesNeeded(), need);
        // The const_cast is there because process takes non-const pointers. Engine and vocoder
        // read the same frames but write to separate buffers, so neither can hide the other's
        // result.
        float* in[2] = { const_cast<float*> (input[0].data()) + position, const_cast<float*> (input[1].data()) + position };
        ASSERT_EQ (engine->process (in, need, outPointers), vocoder->process (in, need, expectedPointers));
        ASSERT_EQ (out, expected) << "block " << block;
        EXPECT_EQ (engine->getInputPosition(), static_cast<double> (vocoder->getInputPosition()));
        position += need;
    }
    EXPECT_EQ (engine->flush (outPointers), vocoder->flush (expectedPointers));
    EXPECT_EQ (out, expected);
    EXPECT_EQ (engine->reset(), vocoder->reset());
    EXPECT_EQ (engine->getBufferedOutputFrames(), 0);
}

TEST (CkelvaneClassic, BlockSizesBeyondTheCreationLimitAreRefused)
{
    // Made for 512-frame blocks, the engine still takes 1024; 1025 is the first size refused. A
    // refusal returns -1 and leaves the earlier size in force, which the unchanged frame need
    // shows.
    auto engine = makeEfficient (proEngineEfficient, 1, 1.0f, 1.0f, 512);
    const int need = engine->setOutputBlockSize (512);
    EXPECT_EQ (engine->setOutputBlockSize (1025), -1);
    EXPECT_EQ (engine->setOutputBlockSize (-1), -1);
    EXPECT_EQ (engine->getFramesNeeded(), need);
    EXPECT_GE (engine->setOutputBlockSize (1024), need);
}
} // namespace
