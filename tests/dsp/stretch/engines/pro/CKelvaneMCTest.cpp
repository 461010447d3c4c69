/*
 * Tests the multichannel vocoder through its public calls, from the choice of frame length and
 * hops to the sound that comes out. The usual path is to make an engine, set stretch and pitch,
 * ask `setOutputBlockSize` how much input the next block needs, and pass that much to `process`.
 * Several tests run two engines side by side, disturb one with refused or split calls and demand
 * identical samples. Others measure levels, tones and onsets, and leave out the start and end of
 * the signal, where the engine is still filling or running out.
 */
#include "dsp/stretch/engines/pro/CKelvaneMC.h"
#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "tests/dsp/stretch/support/McEngineTestSupport.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
using mctest::makeMc;
using mctest::McPtr;
using v3test::Channels;

constexpr float mcRate = 44100.0f;
constexpr int n44 = 4096; // frame length at 44.1 kHz

// The channels differ on purpose, noise with a 440 Hz tone against a 660 Hz tone, so a swap or a
// leak changes the output. The noise has a fixed seed, so two engines can be given identical
// input.
Channels stereoMaterial (int frames)
{
    auto left = v3test::whiteNoise (frames, 5, 0.2f);
    const auto tone = v3test::sine (frames, 440.0, mcRate, 0.3f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] += tone[i];
    return { left, v3test::sine (frames, 660.0, mcRate, 0.4f) };
}

// Returns an engine with its factors already in force. `pitch` is a copy, so whatever the setter
// writes back stays in here.
McPtr makeSet (int channels, float stretch, float pitch, int blockSize = 1024)
{
    auto engine = makeMc (channels, mcRate, 0, blockSize);
    EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    return engine;
}

// Compares sample for sample and also requires equal lengths. No tolerance is needed, because both
// engines do the same arithmetic on the same input.
bool sameOutput (const Channels& a, const Channels& b)
{
    return a == b;
}

// ---- Frame length and hops -------------------------------------------------------------------

struct McHopCase
{
    const char* name;
    float sampleRate;
    float stretch;
    int mode;
    int frameLength;
    // The frame length divided by this is the analysis hop: 4096 / 8 = 512.
    int hopDivisor;
};

class McHops : public ::testing::TestWithParam<McHopCase>
{
};

TEST_P (McHops, FrameLengthAndAnalysisHopFollowRateAndRatio)
{
    const auto& c = GetParam();
    auto engine = makeMc (2, c.sampleRate, c.mode);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (c.stretch, &pitch, false), DspStatus::ok);
    EXPECT_EQ (engine->getFrameLength(), c.frameLength);
    EXPECT_EQ (engine->getAnalysisHop(), c.frameLength / c.hopDivisor);
    const int hs = engine->getSynthesisHop();
    // The synthesis hop is a whole number, so it may miss the exact product by less than one
    // sample. At ratio 1.5001 the analysis hop is 512, the product is 768.05, and both 768 and 769
    // pass.
    EXPECT_LT (std::fabs (hs - engine->getAnalysisHop() * c.stretch), 1.0f);
}

// Pairs of rows sit on either side of a switch: 31999 and 32000 Hz for the frame length, ratios
// 1.5 and 1.5001 for the hop. Higher ratios take a finer analysis hop, which keeps the synthesis
// hop well inside the frame: ratio 10 gives 4096 / 64 = 64 samples in and about 640 out. The mode
// 2 rows use divisor 8 where mode 0 still uses 4.
INSTANTIATE_TEST_SUITE_P (Table, McHops,
                          ::testing::Values (McHopCase { "Rate31999", 31999.0f, 1.0f, 0, 2048, 4 },
                                             McHopCase { "Rate32000", 32000.0f, 1.0f, 0, 4096, 4 },
                                             McHopCase { "Rate384000", 384000.0f, 1.0f, 0, 32768, 4 },
                                             McHopCase { "Ratio1_5", mcRate, 1.5f, 0, n44, 4 },
                                             McHopCase { "Ratio1_5001", mcRate, 1.5001f, 0, n44, 8 },
                                             McHopCase { "Ratio2_2", mcRate, 2.2f, 0, n44, 8 },
                                             McHopCase { "Ratio3", mcRate, 3.0f, 0, n44, 16 },
                                             McHopCase { "Ratio4", mcRate, 4.0f, 0, n44, 32 },
                                             McHopCase { "Ratio10", mcRate, 10.0f, 0, n44, 64 },
                                             McHopCase { "Ratio0_1", mcRate, 0.1f, 0, n44, 4 },
                                             McHopCase { "DirectRatio1", mcRate, 1.0f, 2, n44, 8 },
                                             McHopCase { "DirectRatio1_5", mcRate, 1.5f, 2, n44, 8 }),
                          mctest::caseName<McHopCase>);

TEST (CKelvaneMC, SynthesisHopsAlternateAroundTheMeanAndTheFactorsStandAsGiven)
{
    auto engine = makeMc (1);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (1.3f, &pitch, false), DspStatus::ok);
    EXPECT_EQ (engine->getAnalysisHop(), 1024);
    // The pitch comes back unchanged: the engine meets the ratio by varying its hops and does not
    // round the factors.
    EXPECT_EQ (pitch, 1.0f);
    float stretch = 1.3f;
    ASSERT_EQ (engine->setStretchPitchAdjustStretch (&stretch, 1.0f, false), DspStatus::ok);
    EXPECT_EQ (stretch, 1.3f);

    // 1024 x 1.3 = 1331.2: every frame takes 1331 or 1332 samples, and any run of frames adds up
    // to the mean times its length within a sample, also after frames have run.
    const double mean = 1024.0 * static_cast<double> (1.3f);
    // Checks once on a fresh engine and once after input for at least 7 hops, so the fraction
    // carried from frame to frame is tested in mid-run as well.
    for (const int framesRun : { 0, 7 })
    {
        if (framesRun > 0)
        {
            ASSERT_EQ (v3test::runBlocks (*engine, { v3test::sine (framesRun * 1024 + n44, 440.0, mcRate) }, 1024).status, 0);
        }
        int previous = 0;
        for (int frames = 1; frames <= 60; ++frames)
        {
            // The call returns the sum of the next `frames` hops, so the difference to the
            // previous sum is a single hop.
            const int sum = engine->getUpcomingSynthesisHops (frames);
            EXPECT_TRUE (sum - previous == 1331 || sum - previous == 1332) << "frame " << frames << " hop " << sum - previous;
            // Three frames may add up to 3993 or 3994, as the mean is 3993.6. A fixed hop of 1331
            // would be 12 samples short after 60 frames.
            EXPECT_LT (std::fabs (sum - frames * mean), 1.0) << "after " << frames << " frames";
            previous = sum;
        }
    }
}

class McRealisedPitch : public ::testing::TestWithParam<mctest::PitchCase>
{
};

// The player ignores the pitch written back, so the output's pitch is the one the user hears.
TEST_P (McRealisedPitch, OutputToneLiesAtTheRequestedPitch)
{
    auto engine = makeMc (1);
    const double cents = mctest::toneErrorCents (*engine, GetParam(), 1024);
    RecordProperty ("f0ErrorCents", std::to_string (cents));
    // One cent is a hundredth of a semitone, a frequency ratio of about 1.0006, or a quarter of a
    // hertz at 440 Hz.
    EXPECT_NEAR (cents, 0.0, 1.0);
}

// Rows where a whole (or even) synthesis hop would miss the ratio most on the player's grid
// (stretch 0.5 .. 2, +-7 semitones): 1024 x 0.54 x 2^(-7/12) = 369.06, a rounded hop 4.4 cents off.
INSTANTIATE_TEST_SUITE_P (PlayersGrid, McRealisedPitch,
                          ::testing::Values (mctest::PitchCase { "stretch054Down7", 0.54f, -7 },
                                             mctest::PitchCase { "stretch054Down6", 0.54f, -6 },
                                             mctest::PitchCase { "stretch052Down5", 0.52f, -5 },
                                             mctest::PitchCase { "stretch061Down7", 0.61f, -7 },
                                             mctest::PitchCase { "stretch05Up7", 0.5f, 7 },
                                             mctest::PitchCase { "stretch2Down7", 2.0f, -7 },
                                             mctest::PitchCase { "tempo120To126", 120.0f / 126.0f, 0 }),
                          mctest::caseName<mctest::PitchCase>);

// ---- Refused factors -----------------------------------------------------------------------

struct RefusedCase
{
    const char* name;
    float stretch;
    float pitch;
};

class McRefusedFactors : public ::testing::TestWithParam<RefusedCase>
{
};

// Two engines start with the same factors and one of them gets three refused calls. Identical
// output afterwards shows that a refusal changes neither the factors nor the buffers.
TEST_P (McRefusedFactors, AreRefusedWithThePreviousFactorsStillInForce)
{
    const auto& c = GetParam();
    const auto input = stereoMaterial (40000);
    auto reference = makeSet (2, 1.25f, 1.1f);
    auto engine = makeSet (2, 1.25f, 1.1f);
    float pitch = c.pitch;
    EXPECT_EQ (engine->setStretchPitch (c.stretch, &pitch, false), DspStatus::badArgument);
    // The refused value must not be overwritten. NaN never equals itself, so that row needs its
    // own test.
    EXPECT_TRUE (std::isnan (c.pitch) ? std::isnan (pitch) : pitch == c.pitch);
    float stretch = c.stretch;
    EXPECT_EQ (engine->setStretchPitchAdjustStretch (&stretch, c.pitch, false), DspStatus::badArgument);
    EXPECT_EQ (engine->getMaxFramesNeeded (c.stretch, c.pitch), -1);
    EXPECT_TRUE (sameOutput (v3test::runBlocks (*engine, input, 512).output, v3test::runBlocks (*reference, input, 512).output));
}

constexpr float infiniteStretch = std::numeric_limits<float>::infinity();
// The limits apply to stretch times pitch, which is why the first two rows lie just outside 10 and
// 0.1. The two negatives multiply to 2, inside the range, so the signs have to be checked
// separately.
INSTANTIATE_TEST_SUITE_P (Table, McRefusedFactors,
                          ::testing::Values (RefusedCase { "ProductAbove10", 10.0001f, 1.0f },
                                             RefusedCase { "ProductBelow0_1", 0.0999f, 1.0f },
                                             RefusedCase { "TwoNegatives", -2.0f, -1.0f },
                                             RefusedCase { "ZeroStretch", 0.0f, 1.0f },
                                             RefusedCase { "NaNPitch", 1.0f, std::numeric_limits<float>::quiet_NaN() },
                                             RefusedCase { "InfiniteStretch", infiniteStretch, 0.5f },
                                             RefusedCase { "PitchTooLowForTheBuffers", 10.0f, 0.01f }),
                          mctest::caseName<RefusedCase>);

TEST (CKelvaneMC, APitchAboveTheSynthesisHopIsRefusedAndTheHighestServedPitchFits)
{
    // Ratio 0.1 at 8 kHz: Hs = 51, so a pitch near 100 leaves less than one output frame per hop
    // and a block of 1024 would need over a million input frames, far beyond the input buffer:
    // refused. Pitch 1 at that ratio, which the buffer is sized for, is served, its first need
    // within the buffer and the bound.
    auto engine = makeMc (1, 8000.0f, 0, 1024);
    float pitch = 100.0f;
    EXPECT_EQ (engine->setStretchPitch (0.001f, &pitch, false), DspStatus::badArgument);
    EXPECT_EQ (engine->getMaxFramesNeeded (0.001f, 100.0f), -1);
    pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (0.1f, &pitch, false), DspStatus::ok);
    // The answer is the input needed for the next block. It must fit the input buffer, or the
    // caller could never supply it, and it must stay within the bound that `getMaxFramesNeeded`
    // gives for the same factors.
    const int need = engine->setOutputBlockSize (1024);
    EXPECT_GT (need, 0);
    EXPECT_LE (need, engine->getInputCapacity());
    EXPECT_LE (need, engine->getMaxFramesNeeded (0.1f, 1.0f));
}

// ---- Channels ------------------------------------------------------------------------------

class McStereoModes : public ::testing::TestWithParam<int>
{
};

TEST_P (McStereoModes, LeftOnlyInputLeavesTheRightChannelSilent)
{
    auto engine = makeMc (2);
    // Runs once with option 0 and once with option 1; the right channel must stay silent under
    // both.
    ASSERT_EQ (engine->setCoreOption (GetParam()), DspStatus::ok);
    float pitch = 1.1f;
    ASSERT_EQ (engine->setStretchPitch (1.25f, &pitch, false), DspStatus::ok);
    const auto left = stereoMaterial (60000)[0];
    const auto run = v3test::runBlocks (*engine, { left, std::vector<float> (left.size(), 0.0f) }, 1024);
    ASSERT_EQ (run.status, 0);
    const double leftRms = v3test::rms (run.output[0], 0, run.output[0].size());
    const double rightRms = v3test::rms (run.output[1], 0, run.output[1].size());
    // Without a sounding left channel the ratio below would mean nothing.
    ASSERT_GT (leftRms, 0.05);
    // `decibels` takes a ratio of powers, so both levels are squared. It has a floor of its own,
    // so a right channel of exact zeros gives -3000 dB and not minus infinity.
    EXPECT_LE (mctest::decibels (rightRms * rightRms / (leftRms * leftRms)), -100.0);
}

INSTANTIATE_TEST_SUITE_P (Modes, McStereoModes, ::testing::Values (0, 1));

TEST (CKelvaneMC, ThreeChannelsEachKeepTheirOwnToneAndTheMixIsNeverOutput)
{
    auto engine = makeMc (3);
    // Three channels and their mix make four. The mix carries all three tones, so if it reached an
    // output the check on foreign tones below would fail.
    EXPECT_EQ (engine->getInternalChannels(), 4);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (1.25f, &pitch, false), DspStatus::ok);
    const double tones[3] = { 300.0, 700.0, 1500.0 };
    const Channels input { v3test::sine (60000, tones[0], mcRate), v3test::sine (60000, tones[1], mcRate), v3test::sine (60000, tones[2], mcRate) };
    const auto run = v3test::runBlocks (*engine, input, 1024);
    ASSERT_EQ (run.status, 0);
    for (int channel = 0; channel < 3; ++channel)
    {
        SCOPED_TRACE (channel);
        const auto& y = run.output[static_cast<size_t> (channel)];
        // Leaves out 10000 frames at each end, where the engine starts up and runs out.
        const size_t from = 10000, to = y.size() - 10000;
        const double own = mctest::tonePower (y, from, to, tones[channel], mcRate);
        // `tonePower` gives the squared amplitude, so 0.5 is expected as 0.25. The tolerance
        // allows amplitudes from about 0.45 to 0.55.
        EXPECT_NEAR (own, 0.25, 0.05); // amplitude 0.5 kept
        for (int other = 0; other < 3; ++other)
        {
            if (other != channel)
            {
                // -60 dB in power is a thousandth of the channel's own amplitude.
                EXPECT_LE (mctest::decibels (mctest::tonePower (y, from, to, tones[other], mcRate) / own), -60.0);
            }
        }
    }
}

// Of these, only stereo accepts the option. Three channels are refused because they run as four
// internally, with the mix added. Each engine is a temporary that is destroyed at the end of its
// line.
TEST (CKelvaneMC, CoreOptionNeedsExactlyTwoInternalChannels)
{
    EXPECT_EQ (makeMc (1)->setCoreOption (1), DspStatus::optionRefused);
    EXPECT_EQ (makeMc (3)->setCoreOption (1), DspStatus::optionRefused);
    EXPECT_EQ (makeMc (2)->setCoreOption (1), DspStatus::ok);
}

TEST (CKelvaneMC, FortySevenChannelsRunAndFortyEightAreRefused)
{
    // Calls the create function directly, as `makeMc` expects success. The non-null start value
    // shows that the refusal clears the pointer.
    CKelvaneMC* engine = reinterpret_cast<CKelvaneMC*> (&engine);
    EXPECT_EQ (createKelvaneMC (&engine, 1024, 48, mcRate, 0), DspStatus::badArgument);
    EXPECT_EQ (engine, nullptr);

    auto wide = makeSet (47, 1.25f, 1.0f, 256);
    // 47 channels and the mix fill 48 internal channels, so a 48th input channel would need a
    // 49th.
    EXPECT_EQ (wide->getInternalChannels(), 48);
    Channels input (47);
    for (int c = 0; c < 47; ++c)
        input[static_cast<size_t> (c)] = v3test::sine (8192, 200.0 + 20.0 * c, mcRate);
    const auto run = v3test::runBlocks (*wide, input, 256);
    EXPECT_EQ (run.status, 0);
    // A run that never delivered a block could also end with status 0, so at least one block must
    // have been asked for.
    EXPECT_FALSE (run.blockNeeds.empty());
}

// ---- Input, blocks and flush ------------------------------------------------------------------

TEST (CKelvaneMC, ShortInputIsKeptAndTheRestDeliversTheBlock)
{
    const auto input = stereoMaterial (20000);
    auto engine = makeSet (2, 0.8f, 1.2f, 512);
    auto reference = makeSet (2, 0.8f, 1.2f, 512);
    Channels out (2, std::vector<float> (512)), expected (2, std::vector<float> (512));
    float* outPointers[2] = { out[0].data(), out[1].data() };
    float* expectedPointers[2] = { expected[0].data(), expected[1].data() };
    float* in[2] = { const_cast<float*> (input[0].data()), const_cast<float*> (input[1].data()) };

    // The reference gets the whole need in one call, while the engine gets 100 frames first and
    // the remainder afterwards. Both see the same samples, so the first block must match exactly.
    const int need = engine->setOutputBlockSize (512);
    ASSERT_EQ (reference->setOutputBlockSize (512), need);
    ASSERT_EQ (reference->process (in, need, expectedPointers), DspStatus::ok);
    // Less than the priming takes: nothing can be analysed yet.
    ASSERT_EQ (engine->process (in, 100, outPointers), DspStatus::needsInput);
    EXPECT_EQ (engine->getHeldInputFrames(), 100);
    // Continues where the first call stopped: those 100 frames are held by the engine and must not
    // be sent again.
    float* rest[2] = { in[0] + 100, in[1] + 100 };
    ASSERT_EQ (engine->process (rest, need - 100, outPointers), DspStatus::ok);
    EXPECT_EQ (out, expected);
}

TEST (CKelvaneMC, InputBeyondTheFreeCapacityIsRefusedWithNothingConsumed)
{
    const auto input = stereoMaterial (60000);
    auto engine = makeSet (2, 1.25f, 1.0f, 512);
    auto reference = makeSet (2, 1.25f, 1.0f, 512);
    // One frame more than an empty engine can hold. The constant 0.25 is unlike the test material,
    // so any of it that got in would show in the output comparison.
    std::vector<float> big (static_cast<size_t> (engine->getInputCapacity()) + 1, 0.25f);
    float* hostile[2] = { big.data(), big.data() };
    Channels out (2, std::vector<float> (512));
    float* outPointers[2] = { out[0].data(), out[1].data() };
    EXPECT_EQ (engine->process (hostile, engine->getInputCapacity() + 1, outPointers), DspStatus::badArgument);
    // Part of the capacity held: one frame more than what is left is refused too.
    float* in[2] = { const_cast<float*> (input[0].data()), const_cast<float*> (input[1].data()) };
    EXPECT_EQ (engine->process (in, 100, outPointers), DspStatus::needsInput);
    // With 100 frames held, capacity - 100 would still fit; this asks for one more.
    EXPECT_EQ (engine->process (hostile, engine->getInputCapacity() - 100 + 1, outPointers), DspStatus::badArgument);
    EXPECT_EQ (engine->process (hostile, -1, outPointers), DspStatus::badArgument);
    // Brings the reference to the same state with the accepted call alone, so that both engines
    // continue from input frame 100.
    EXPECT_EQ (reference->process (in, 100, outPointers), DspStatus::needsInput);

    Channels rest (2);
    for (size_t c = 0; c < 2; ++c)
        rest[c].assign (input[c].begin() + 100, input[c].end());
    EXPECT_TRUE (sameOutput (v3test::runBlocks (*engine, rest, 512).output, v3test::runBlocks (*reference, rest, 512).output));
}

TEST (CKelvaneMC, OutputDoesNotDependOnTheBlockSize)
{
    const auto input = stereoMaterial (50000);
    Channels outputs[3];
    const int sizes[3] = { 32, 128, 1024 };
    for (int i = 0; i < 3; ++i)
    {
        auto engine = makeSet (2, 1.37f, 0.85f, sizes[i]);
        const auto run = v3test::runBlocks (*engine, input, sizes[i]);
        ASSERT_EQ (run.status, 0) << sizes[i];
        outputs[i] = run.output;
    }
    // Blocks of 32 frames serve as the reference for the two larger sizes.
    for (int i = 1; i < 3; ++i)
    {
        // The runs may end at different lengths, as each delivers whole blocks of its own size, so
        // only the part they share is compared. The check that follows makes sure this part is
        // long enough to mean something.
        const size_t common = std::min (outputs[0][0].size(), outputs[i][0].size());
        ASSERT_GT (common, 40000u);
        for (size_t c = 0; c < 2; ++c)
            EXPECT_TRUE (std::equal (outputs[0][c].begin(), outputs[0][c].begin() + static_cast<long> (common), outputs[i][c].begin()))
                << "block " << sizes[i] << " channel " << c;
    }
}

TEST (CKelvaneMC, BlockSizeBeyondTheOutputBuffersIsRefused)
{
    auto engine = makeSet (1, 1.0f, 1.0f, 512);
    // Remembered so that the refused sizes can be shown to leave both the block size and the
    // pending need as they were.
    const int need = engine->getFramesNeeded();
    EXPECT_EQ (engine->setOutputBlockSize (8 * n44 + 1), -1);
    EXPECT_EQ (engine->setOutputBlockSize (-1), -1);
    EXPECT_EQ (engine->getBlockSize(), 512);
    EXPECT_EQ (engine->getFramesNeeded(), need);
    // Exactly 32768 frames is still accepted. The answer is a number of input frames, where -1
    // would mean refusal.
    EXPECT_GE (engine->setOutputBlockSize (8 * n44), 0);
}

class McFlush : public ::testing::TestWithParam<float>
{
};

TEST_P (McFlush, FlushesAtMostHalfAFrameTimesOnePlusRThenNothing)
{
    auto engine = makeSet (2, GetParam(), 1.0f, 512);
    const auto input = stereoMaterial (30000);
    Channels out (2, std::vector<float> (512));
    float* outPointers[2] = { out[0].data(), out[1].data() };
    int position = 0;
    // Plays ordinary blocks until the input left over cannot fill another one. The size is set
    // again on each round because the need changes from block to block.
    for (int need = engine->setOutputBlockSize (512); position + need <= 30000; need = engine->setOutputBlockSize (512))
    {
        float* in[2] = { const_cast<float*> (input[0].data()) + position, const_cast<float*> (input[1].data()) + position };
        ASSERT_EQ (engine->process (in, need, outPointers), DspStatus::ok);
        position += need;
    }
    // What the engine still holds when the input ends: output, and whole hops of input.
    const int hs = engine->getSynthesisHop();
    // Whole hops only: the division drops an incomplete hop at the end.
    const int heldHops = engine->getHeldInputFrames() / engine->getAnalysisHop();
    // The buffered count can be negative while the lead-in is still being discarded, hence the
    // floor of zero. Each held hop is counted one sample longer than `hs`, since synthesis hops
    // vary by one around the mean.
    const long held = std::max (0, engine->getBufferedOutputFrames()) + heldHops * (hs + 1L);
    const double r = static_cast<double> (hs) / engine->getAnalysisHop();
    long flushed = 0;
    int frames = 0;
    // `flush` returns the frames it delivered and -1 once nothing is left. The guard stops the
    // loop if that end never comes.
    for (int guard = 0; guard < 1000 && (frames = engine->flush (outPointers)) > 0; ++guard)
        flushed += frames;
    EXPECT_EQ (frames, -1);
    EXPECT_GT (flushed - held, 0);
    // For stretch 0.5, 1 and 2 the limits are 3072, 4096 and 6144 frames, as 2048 is multiplied by
    // 1.5, 2 and 3.
    EXPECT_LE (flushed - held, static_cast<long> (n44 / 2 * (1.0 + r)));
    EXPECT_EQ (engine->flush (outPointers), -1);
}

INSTANTIATE_TEST_SUITE_P (Ratios, McFlush, ::testing::Values (0.5f, 1.0f, 2.0f));

TEST (CKelvaneMC, LeadInIsDiscardedAfterResetAndASetter)
{
    auto engine = makeMc (1);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (1.0f, &pitch, true), DspStatus::ok);
    // Half a frame of vocoder latency and the resampler's delay.
    EXPECT_EQ (engine->getBufferedOutputFrames(), -(n44 / 2 + CFastResample::delayFrames));
    engine->reset();
    // After a reset no lead-in is pending; the setter called next puts it back.
    EXPECT_EQ (engine->getBufferedOutputFrames(), 0);
    pitch = 2.0f;
    ASSERT_EQ (engine->setStretchPitch (1.0f, &pitch, false), DspStatus::ok);
    // The lead-in is counted in output frames. At pitch 2 the resampler uses two vocoder frames
    // for each output frame, so it is half as long; the 2048 frames of vocoder latency become
    // 1024.
    EXPECT_EQ (engine->getBufferedOutputFrames(), -(n44 / 2 + CFastResample::delayFrames) / 2);
}

TEST (CKelvaneMC, InputPositionIsThatOfTheNextOutputFrame)
{
    auto engine = makeSet (1, 1.0f, 1.0f, 128);
    EXPECT_EQ (engine->getInputPosition(), 0);
    const auto input = v3test::sine (20000, 440.0, mcRate);
    float* in[1] = { const_cast<float*> (input.data()) };
    std::vector<float> out (128);
    float* outPointers[1] = { out.data() };
    int position = 0;
    // `position` counts the input handed over, which runs ahead of the output by what the engine
    // holds. The reported position must follow the output: 128 after the first block, 6400 after
    // the fiftieth.
    for (int block = 1; block <= 50; ++block)
    {
        const int need = engine->setOutputBlockSize (128);
        in[0] = const_cast<float*> (input.data()) + position;
        ASSERT_EQ (engine->process (in, need, outPointers), DspStatus::ok);
        position += need;
        // At factor 1 the output is the input, so the next output frame is input frame 128 k.
        EXPECT_EQ (engine->getInputPosition(), 128 * block);
    }
}

// ---- Level and transients ---------------------------------------------------------------------

class McLevel : public ::testing::TestWithParam<float>
{
};

TEST_P (McLevel, CoherentMultiSineKeepsItsLevel)
{
    const int frames = 80000;
    std::vector<float> x (frames, 0.0f);
    // Each frequency is 1.5 times the one before, so the five partials lie well apart and their
    // levels add up to a steady total.
    for (const double f : { 220.0, 330.0, 495.0, 742.5, 1113.75 })
    {
        const auto tone = v3test::sine (frames, f, mcRate, 0.1f);
        for (int i = 0; i < frames; ++i)
            x[static_cast<size_t> (i)] += tone[static_cast<size_t> (i)];
    }
    auto engine = makeSet (1, GetParam(), 1.0f);
    const auto run = v3test::runBlocks (*engine, { x }, 1024);
    ASSERT_EQ (run.status, 0);
    const auto& y = run.output[0];
    const double in = v3test::rms (x, 10000, frames - 10000);
    // The end is cut by 20000 frames, so even at stretch 0.5, with about 40000 frames of output,
    // some 10000 frames remain to be measured.
    const double out = v3test::rms (y, 10000, y.size() - 20000);
    EXPECT_NEAR (20.0 * std::log10 (out / in), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Stretches, McLevel, ::testing::Values (0.5f, 2.0f, 4.0f));

class McOpening : public ::testing::TestWithParam<v3test::OpeningCase>
{
};

// A sound out of digital silence, compressed. Each frame that held its start placed it where it
// found it, so their copies of its opening lay apart (a kick's body cancelled between them), and
// the frames that held only the silence before it still counted in the normalisation: its
// opening came out several dB soft; a sample apart, the copies' sum lost a hat's top octaves.
// Its first 20 ms lie within 1 dB of what an ideal stretch plays there: the input's first 20 ms
// / stretch, or the opening at the input's pace, which the aligned frames play.
TEST_P (McOpening, ASoundOutOfSilenceOpensAtItsLevel)
{
    const auto x = v3test::openingSound (GetParam());
    auto engine = makeSet (1, GetParam().stretch, 1.0f);
    const auto run = v3test::runBlocks (*engine, { x }, 1024);
    ASSERT_EQ (run.status, 0);
    EXPECT_NEAR (v3test::openingErrorDb (x, run.output[0], GetParam().stretch), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Sounds, McOpening, ::testing::ValuesIn (v3test::openingCases()));

TEST (CKelvaneMC, ReportsNoiseLevelAndClickOnsetsAtRatioTwo)
{
    const auto noise = v3test::whiteNoise (100000, 21, 0.3f);
    auto engine = makeSet (1, 2.0f, 1.0f);
    const auto run = v3test::runBlocks (*engine, { noise }, 1024);
    ASSERT_EQ (run.status, 0);
    // The output limits are twice the input's, so both levels are taken over the same stretch of
    // noise.
    const double change = 20.0 * std::log10 (v3test::rms (run.output[0], 20000, run.output[0].size() - 20000) / v3test::rms (noise, 10000, 90000));

    const auto clicks = v3test::clickTrain (88200, 11025, 5000);
    auto clickEngine = makeSet (1, 2.0f, 1.0f);
    const auto clickRun = v3test::runBlocks (*clickEngine, { clicks }, 1024);
    ASSERT_EQ (clickRun.status, 0);
    const auto onsets = v3test::findOnsets (clickRun.output[0], 256, 50.0, 4000);
    std::printf ("white noise at ratio 2: level change %+.2f dB; click train at ratio 2: %zu onsets for 8 clicks\n", change,
                 onsets.size());
    RecordProperty ("noiseLevelChangeDb", std::to_string (change));
    RecordProperty ("clickOnsets", static_cast<int> (onsets.size()));
    // The level change and the onset count are only reported. The test fails on a bad status or a
    // level that is not finite, such as that of silent output.
    EXPECT_TRUE (std::isfinite (change));
}

// ---- What plays before a hit ------------------------------------------------------------------

// Kicks whose body rings on to 15 dB under the next kick (a rock kick, an open hat's ring): at x2
// the frames ahead of a stretched kick played its click over the body, up to a frame's reach
// ahead of it, and the body, smooth there, bent sharply under each copy: kinks that the input
// does not hold before its kicks.
TEST (CKelvaneMC, NoClickPlaysOverTheBodyBeforeAStretchedKick)
{
    constexpr int period = 11111, first = 8000, hits = 8, reach = n44 / 2, margin = 256;
    constexpr float stretch = 2.0f;
    const auto x = v3test::kicks (first + hits * period, period, first, 0.15);
    auto engine = makeSet (1, stretch, 1.0f);
    const auto run = v3test::runBlocks (*engine, { x }, 1024);
    ASSERT_EQ (run.status, 0);
    // Kinks found over a whole signal (its clicks set the gate), counted from `from` to `to`.
    const auto inputKinks = v3test::findKinks (x), outputKinks = v3test::findKinks (run.output[0]);
    // Counts the kinks in a window that includes its start and excludes its end.
    const auto between = [] (const std::vector<size_t>& kinks, double from, double to) {
        return std::count_if (kinks.begin(), kinks.end(), [&] (size_t k) { return k >= from && k < to; });
    };
    // Begins with the second kick, as no body rings before the first one.
    for (int hit = 1; hit < hits; ++hit)
    {
        const double at = first + hit * period;
        // The input has to be free of kinks here, so that those found in the output can only come
        // from the engine. Its window is the output window divided by the stretch: for the second
        // kick, at 19111, it runs from 18087 to 18983, and in the output from 36174 to 37966. The
        // margin leaves out the last 256 output frames before the kick, where its own attack could
        // be counted.
        ASSERT_EQ (between (inputKinks, at - reach / stretch, at - margin / stretch), 0);
        EXPECT_EQ (between (outputKinks, at * stretch - reach, at * stretch - margin), 0) << "kick " << hit;
    }
}
} // namespace
