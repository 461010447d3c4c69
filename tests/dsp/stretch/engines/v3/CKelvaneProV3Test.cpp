#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/stretch/resample/CFastResample.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ZeroCrossingFrequency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace
{
using v3test::blockFrames;
constexpr float engineRate = 44100.0f;

v3test::EnginePtr makeEfficient (int channels, float stretch = 1.0f, float pitch = 1.0f)
{
    return v3test::makeEngine (v3EngineEfficientV3, channels, blockFrames, stretch, pitch);
}

// Planar blocks handed to and taken from an engine.
struct Blocks
{
    explicit Blocks (const v3test::Channels& source) : input (source), output (source.size(), std::vector<float> (blockFrames))
    {
        for (auto& channel : output)
            out.push_back (channel.data());
        in.resize (source.size());
    }

    float** at (int position)
    {
        for (size_t c = 0; c < input.size(); ++c)
            in[c] = const_cast<float*> (input[c].data()) + position;
        return in.data();
    }

    const v3test::Channels& input;
    v3test::Channels output;
    std::vector<float*> in, out;
};
} // namespace

// The vocoder engines: "Efficient V3" and the mobile engine.
class CKelvaneProV3Vocoders : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (Types, CKelvaneProV3Vocoders, ::testing::Values (v3EngineEfficientV3, v3EngineMobileV3));

TEST_P (CKelvaneProV3Vocoders, IdentityIsAlignedWithTheInput)
{
    auto engine = v3test::makeEngine (GetParam(), 2, blockFrames);
    const v3test::Channels input { v3test::whiteNoise (44100, 1), v3test::whiteNoise (44100, 2) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    for (size_t c = 0; c < 2; ++c)
        EXPECT_GE (v3test::snrDb (input[c], run.output[c], 0, 40000), 80.0) << "channel " << c;
}

TEST (CKelvaneProV3, BlockSizeAboveTheCreationSizeIsRefused)
{
    auto engine = makeEfficient (1);
    const int need = engine->setOutputBlockSize (blockFrames);
    EXPECT_GT (need, 0);
    EXPECT_EQ (engine->setOutputBlockSize (blockFrames + 1), -1);
    EXPECT_EQ (engine->setOutputBlockSize (-1), -1);
    EXPECT_EQ (engine->getFramesNeeded(), need);
    const v3test::Channels input { v3test::sine (need, 500.0, engineRate) };
    Blocks blocks (input);
    std::fill (blocks.output[0].begin(), blocks.output[0].end(), 7.0f);
    ASSERT_EQ (engine->process (blocks.at (0), need, blocks.out.data()), DspStatus::ok);
    EXPECT_NE (blocks.output[0][blockFrames - 1], 7.0f);
}

TEST (CKelvaneProV3, ShortInputIsRefusedWithoutStateChange)
{
    auto engine = makeEfficient (2, 1.5f, 1.2f);
    auto reference = makeEfficient (2, 1.5f, 1.2f);
    const v3test::Channels input { v3test::whiteNoise (20000, 3), v3test::whiteNoise (20000, 4) };
    Blocks blocks (input), referenceBlocks (input);
    const int need = engine->setOutputBlockSize (blockFrames);
    ASSERT_EQ (reference->setOutputBlockSize (blockFrames), need);
    EXPECT_EQ (engine->process (blocks.at (0), need - 1, blocks.out.data()), DspStatus::badArgument);
    EXPECT_EQ (engine->getFramesNeeded(), need);
    EXPECT_EQ (engine->getBufferedOutputFrames(), 0);
    ASSERT_EQ (engine->process (blocks.at (0), need, blocks.out.data()), DspStatus::ok);
    ASSERT_EQ (reference->process (referenceBlocks.at (0), need, referenceBlocks.out.data()), DspStatus::ok);
    EXPECT_EQ (blocks.output, referenceBlocks.output);
}

TEST (CKelvaneProV3, SurplusInputCountsAgainstTheNextNeed)
{
    const v3test::Channels input { v3test::whiteNoise (200000, 5) };
    auto exact = makeEfficient (1, 0.8f);
    auto generous = makeEfficient (1, 0.8f);
    Blocks exactBlocks (input), generousBlocks (input);
    int exactPosition = 0, generousPosition = 0;
    for (int block = 0; block < 20; ++block)
    {
        const int need = exact->setOutputBlockSize (blockFrames);
        const int generousNeed = generous->setOutputBlockSize (blockFrames);
        EXPECT_GE (generousNeed, 0);
        // Block 3 hands over a large surplus; the needs after it are zero until it is used up.
        const int handed = block == 3 ? generousNeed + 9000 : generousNeed;
        ASSERT_EQ (exact->process (exactBlocks.at (exactPosition), need, exactBlocks.out.data()), DspStatus::ok);
        ASSERT_EQ (generous->process (generousBlocks.at (generousPosition), handed, generousBlocks.out.data()), DspStatus::ok);
        exactPosition += need;
        generousPosition += handed;
        EXPECT_EQ (exactBlocks.output, generousBlocks.output) << "block " << block;
    }
    EXPECT_EQ (generous->getFramesNeeded(), exact->getFramesNeeded());
    EXPECT_EQ (generousPosition, exactPosition);
}

TEST (CKelvaneProV3, SurplusBeyondTheInputBufferIsRefused)
{
    auto engine = makeEfficient (1);
    const int need = engine->setOutputBlockSize (blockFrames);
    const int tooMuch = need + engine->getMaxFramesNeeded (1.0f, 1.0f) + 1;
    const v3test::Channels input { v3test::whiteNoise (tooMuch, 6) };
    Blocks blocks (input);
    EXPECT_EQ (engine->process (blocks.at (0), tooMuch, blocks.out.data()), DspStatus::badArgument);
    EXPECT_EQ (engine->getFramesNeeded(), need);
    EXPECT_EQ (engine->process (blocks.at (0), need + 1000, blocks.out.data()), DspStatus::ok);
}

TEST (CKelvaneProV3, FlushDeliversFullBlocksThenThePartialBlockThenMinusOne)
{
    auto engine = makeEfficient (2, 2.0f);
    const v3test::Channels input { v3test::whiteNoise (30000, 7), v3test::whiteNoise (30000, 8) };
    Blocks blocks (input);
    int position = 0;
    for (int block = 0; block < 10; ++block)
    {
        // The last block hands over the stream's last frames beyond its need.
        const int need = engine->setOutputBlockSize (blockFrames);
        const int handed = block == 9 ? need + 333 : need;
        ASSERT_EQ (engine->process (blocks.at (position), handed, blocks.out.data()), DspStatus::ok);
        position += handed;
    }
    std::vector<int> flushed;
    for (int result = 0; result >= 0 && flushed.size() < 100;)
        flushed.push_back (result = engine->flush (blocks.out.data()));
    ASSERT_GE (flushed.size(), 3u);
    EXPECT_EQ (flushed.back(), -1);
    const int partial = flushed[flushed.size() - 2];
    EXPECT_GT (partial, 0);
    EXPECT_LT (partial, blockFrames);
    for (size_t i = 0; i + 2 < flushed.size(); ++i)
        EXPECT_EQ (flushed[i], blockFrames);
    EXPECT_EQ (engine->flush (blocks.out.data()), -1);
    // The tail covers the input's last half frame at the stretch, and the whole output keeps the
    // duration law.
    const int total = blockFrames * static_cast<int> (flushed.size() - 2) + partial;
    EXPECT_GE (total, 2 * 2048);
    EXPECT_EQ (10 * blockFrames + total, 2 * position);
}

TEST (CKelvaneProV3, OutputDoesNotDependOnTheBlockSize)
{
    const v3test::Channels input { v3test::whiteNoise (60000, 9), v3test::sine (60000, 330.0, engineRate) };
    v3test::Channels reference;
    for (const int blockSize : { 1024, 128, 32 })
    {
        auto engine = makeEfficient (2, 1.37f, 1.19f);
        const auto run = v3test::runEngine (*engine, input, blockSize);
        ASSERT_EQ (run.status, 0);
        if (reference.empty())
        {
            reference = run.output;
            continue;
        }
        const size_t common = std::min (reference[0].size(), run.output[0].size()) - 2 * blockFrames;
        for (size_t c = 0; c < 2; ++c)
            EXPECT_TRUE (std::equal (reference[c].begin(), reference[c].begin() + static_cast<long> (common), run.output[c].begin()))
                << "block size " << blockSize << " channel " << c;
    }
}

TEST (CKelvaneProV3, ResetWithoutNewFactorsSkipsNoLatency)
{
    auto engine = makeEfficient (1);
    const v3test::Channels input { v3test::whiteNoise (44100, 10) };
    const auto aligned = v3test::runEngine (*engine, input, blockFrames);
    engine->reset();
    const auto delayed = v3test::runEngine (*engine, input, blockFrames);
    EXPECT_GE (v3test::snrDb (input[0], aligned.output[0], 0, 30000), 80.0);
    EXPECT_GE (v3test::snrDb (input[0], delayed.output[0], 0, 30000, 2048 + CFastResample::delayFrames), 80.0);
}

TEST_P (CKelvaneProV3Vocoders, LeftOnlyInputLeavesTheRightChannelSilent)
{
    auto engine = v3test::makeEngine (GetParam(), 2, blockFrames, 1.3f, 1.12f);
    const v3test::Channels input { v3test::whiteNoise (44100, 11), std::vector<float> (44100, 0.0f) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    const double left = v3test::rms (run.output[0], 0, run.output[0].size());
    const double right = v3test::rms (run.output[1], 0, run.output[1].size());
    EXPECT_GT (left, 0.1);
    EXPECT_LE (20.0 * std::log10 (std::max (right, 1e-30) / left), -100.0);
}

class CKelvaneProV3Factors : public ::testing::TestWithParam<std::tuple<int, std::pair<float, float>>>
{
};

TEST_P (CKelvaneProV3Factors, KeepPitchAndDuration)
{
    const auto [type, factors] = GetParam();
    const auto [stretch, pitch] = factors;
    auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, pitch);
    const int frames = 4 * 44100;
    const v3test::Channels input { v3test::sine (frames, 440.0, engineRate) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    // The whole output, blocks and flush, keeps the duration law to the frame: stretch x the input
    // handed over (the blocks' needs; what is left of the signal after the last one is not).
    long consumed = 0;
    for (const int need : run.blockNeeds)
        consumed += need;
    EXPECT_NEAR (static_cast<double> (run.output[0].size()), std::round (stretch * static_cast<double> (consumed)), 1.0);
    const size_t n = run.blockNeeds.size() * static_cast<size_t> (blockFrames);
    const double f = vendril::test::zeroCrossingFrequency (run.output[0].data(), n / 4, n * 3 / 4, engineRate);
    EXPECT_NEAR (1200.0 * std::log2 (f / (440.0 * pitch)), 0.0, 3.0) << "stretch " << stretch << " pitch " << pitch;
}

INSTANTIATE_TEST_SUITE_P (Grid, CKelvaneProV3Factors,
                          ::testing::Combine (::testing::Values (v3EngineEfficientV3, v3EngineMobileV3),
                                              ::testing::Values (std::pair { 0.5f, 1.0f }, std::pair { 2.0f, 1.0f },
                                                                 std::pair { 1.0f, 1.4983f }, std::pair { 1.25f, 0.7491f },
                                                                 std::pair { 8.0f, 1.0f }, std::pair { 0.25f, 1.0f },
                                                                 std::pair { 4.0f, 1.0f })));

class CKelvaneProV3Shifts : public ::testing::TestWithParam<std::tuple<int, std::pair<float, int>>>
{
};

// The player keeps the stretch exact and ignores the pitch written back. The hops realise stretch
// x pitch only to the nearest whole synthesis hop (at -7 semitones 512 x 0.6674 = 341.7 becomes
// 342, 1.4 cents sharp; at -3 semitones 1.8 cents): what the user hears must still be the pitch
// asked for.
TEST_P (CKelvaneProV3Shifts, LowToneLandsOnTheRequestedPitch)
{
    const auto [type, factors] = GetParam();
    const auto [stretch, semitones] = factors;
    const auto pitch = static_cast<float> (std::exp2 (semitones / 12.0));
    auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, pitch);
    constexpr double tone = 110.0;
    const v3test::Channels input { v3test::sine (4 * 44100, tone, engineRate) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    const size_t n = run.output[0].size();
    const double f = vendril::test::zeroCrossingFrequency (run.output[0].data(), n / 4, n * 3 / 4, engineRate);
    EXPECT_NEAR (1200.0 * std::log2 (f / (tone * pitch)), 0.0, 0.3) << "stretch " << stretch << " semitones " << semitones;
}

INSTANTIATE_TEST_SUITE_P (Player, CKelvaneProV3Shifts,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3, v3EngineMobileV3),
                                              ::testing::Values (std::pair { 1.0f, -7 }, std::pair { 1.0f, -3 },
                                                                 std::pair { 0.75f, -3 }, std::pair { 0.5f, 7 },
                                                                 std::pair { 1.1f, 0 }, std::pair { 1.33f, 3 })));

TEST (CKelvaneProV3, ClickTrainKeepsItsOnsetsWhenStretched)
{
    auto engine = makeEfficient (1, 2.0f);
    std::vector<float> clicks = v3test::clickTrain (44100 * 3, 11025, 3000);
    clicks.resize (clicks.size() + 44100, 0.0f); // room for the last click's tail
    const v3test::Channels input { clicks };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    const auto expected = v3test::findOnsets (clicks, 256, 30.0, 2000);
    const auto found = v3test::findOnsets (run.output[0], 256, 30.0, 2000);
    ASSERT_EQ (found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR (static_cast<double> (found[i]), 2.0 * static_cast<double> (expected[i]), 512.0) << "onset " << i;
}

struct StreamStartCase
{
    int type;
    float stretch;
    float pitch;
    double toleranceDb;
    double peakToleranceDb = 1.0; // compressed: the opening kick's peak against the input's
};

class CKelvaneMobileV3Opening : public ::testing::TestWithParam<v3test::OpeningCase>
{
};

// The mobile vocoder, compressed, as the multichannel core (McOpening): a kick or a hat out of
// digital silence opened 1.7-4.5 dB soft, or after a faint early copy of itself (-37 dB read
// from there), its frames placing the start apart and the frames of silence before it counting
// in the normalisation.
TEST_P (CKelvaneMobileV3Opening, ASoundOutOfSilenceOpensAtItsLevel)
{
    const auto x = v3test::openingSound (GetParam());
    auto engine = v3test::makeEngine (v3EngineMobileV3, 1, blockFrames, GetParam().stretch);
    const auto run = v3test::runEngine (*engine, { x }, blockFrames);
    ASSERT_EQ (run.status, 0);
    EXPECT_NEAR (v3test::openingErrorDb (x, run.output[0], GetParam().stretch), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Sounds, CKelvaneMobileV3Opening, ::testing::ValuesIn (v3test::openingCases()));

class CKelvaneProV3StreamStart : public ::testing::TestWithParam<StreamStartCase>
{
};

// The first 20 ms of output carry the level of the input they stretch. Stretched, the frames
// that follow the opening onset are not held at the silence before the stream (that left the
// first hit 4-6 dB soft); compressed, the opening onset frame is not amplified on top of a
// normalisation that lacks the frames before it (that left it 2-5 dB loud). Where Pro's inner
// vocoder hops by less than its splitter (time factors above 2.2), its first synthesised frame is
// the one centred on the stream's first sample (one centred earlier cannot place the opening hit,
// which left it 0.8-1.5 dB soft).
TEST_P (CKelvaneProV3StreamStart, FirstHitKeepsItsLevel)
{
    const auto& param = GetParam();
    auto engine = v3test::makeEngine (param.type, 1, blockFrames, param.stretch, param.pitch);
    const v3test::Channels input { v3test::kicks (44100, 44100, 0) }; // one kick at the stream's start
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    const size_t outputWindow = 882, inputWindow = static_cast<size_t> (outputWindow / param.stretch);
    const double level = 20.0 * std::log10 (v3test::rms (run.output[0], 0, outputWindow) / v3test::rms (input[0], 0, inputWindow));
    EXPECT_NEAR (level, 0.0, param.toleranceDb) << "stretch " << param.stretch << " pitch " << param.pitch;
    if (param.stretch * param.pitch < 1.0f)
    {
        // Compressed, the level is not bought with a soft first hit: the opening kick's peak
        // stays near the input's.
        constexpr size_t opening = 441;
        const auto peak = [] (const std::vector<float>& x) {
            float p = 0.0f;
            for (size_t i = 0; i < opening; ++i)
                p = std::max (p, std::abs (x[i]));
            return p;
        };
        EXPECT_NEAR (20.0 * std::log10 (peak (run.output[0]) / peak (input[0])), 0.0, param.peakToleranceDb)
            << "stretch " << param.stretch << " pitch " << param.pitch;
    }
}

// At stretch 0.25 the frames after the opening kick, which average its attack into its body, lift
// the first 20 ms by about 0.9 dB against the input's first 80 ms. Pro at stretch 4 starts within
// 0.35 dB. At stretch 0.5 seven semitones down (a time factor of 0.33) the first 20 ms sit about
// 0.8 dB over the input's and the opening kick's peak 1.3 dB under it.
constexpr float sevenSemitonesDown = 0.66742f;
constexpr float sevenSemitonesUp = 1.49831f;
INSTANTIATE_TEST_SUITE_P (
    Types, CKelvaneProV3StreamStart,
    ::testing::Values (StreamStartCase { v3EngineEfficientV3, 4.0f, 1.0f, 1.0 }, StreamStartCase { v3EngineProV3, 4.0f, 1.0f, 0.5 },
                       StreamStartCase { v3EngineEfficientV3, 0.5f, 1.0f, 1.0 }, StreamStartCase { v3EngineProV3, 0.5f, 1.0f, 1.0 },
                       StreamStartCase { v3EngineEfficientV3, 1.0f, sevenSemitonesDown, 1.0 },
                       StreamStartCase { v3EngineProV3, 1.0f, sevenSemitonesDown, 1.0 },
                       StreamStartCase { v3EngineEfficientV3, 0.5f, sevenSemitonesDown, 0.9, 1.4 },
                       StreamStartCase { v3EngineProV3, 0.5f, sevenSemitonesDown, 0.9, 1.4 },
                       StreamStartCase { v3EngineEfficientV3, 0.25f, 1.0f, 1.0 }, StreamStartCase { v3EngineProV3, 0.25f, 1.0f, 1.0 },
                       StreamStartCase { v3EngineEfficientV3, 2.0f, sevenSemitonesUp, 1.0 },
                       StreamStartCase { v3EngineProV3, 2.0f, sevenSemitonesUp, 1.0 }));

TEST (CKelvaneProV3, MaxFramesNeededIgnoresItsArguments)
{
    auto engine = makeEfficient (2, 1.5f);
    const int need = engine->setOutputBlockSize (blockFrames);
    const int bound = engine->getMaxFramesNeeded (1.0f, 1.0f);
    EXPECT_EQ (engine->getMaxFramesNeeded (0.1f, 4.0f), bound);
    EXPECT_GE (bound, need);
    EXPECT_EQ (engine->getFramesNeeded(), need);
}

TEST (CKelvaneProV3, RefusedFactorsKeepTheOldOnes)
{
    auto engine = makeEfficient (1, 2.0f);
    const int need = engine->setOutputBlockSize (blockFrames);
    float pitch = 1.0f;
    EXPECT_EQ (engine->setStretchPitch (0.05f, &pitch, false), DspStatus::badArgument);
    EXPECT_EQ (engine->setStretchPitch (std::nanf (""), &pitch, false), DspStatus::badArgument);
    float stretch = 1.0f;
    EXPECT_EQ (engine->setStretchPitchAdjustStretch (&stretch, std::nanf (""), false), DspStatus::badArgument);
    EXPECT_EQ (engine->getFramesNeeded(), need);
}

TEST (CKelvaneProV3, ProcessAndFlushDoNotAllocate)
{
    auto engine = makeEfficient (2, 1.3f, 0.9f);
    const v3test::Channels input { v3test::whiteNoise (100000, 12), v3test::whiteNoise (100000, 13) };
    Blocks blocks (input);
    int position = 0;
    vendril::test::ScopedAllocationCount count;
    vendril::test::ScopedDspMemory dspMemory;
    for (int block = 0; block < 30; ++block)
    {
        float pitch = block % 10 == 5 ? 1.1f : 0.9f;
        ASSERT_EQ (engine->setStretchPitch (1.3f, &pitch, true), DspStatus::ok);
        const int need = engine->setOutputBlockSize (block % 3 == 0 ? blockFrames : 300);
        ASSERT_EQ (engine->process (blocks.at (position), need, blocks.out.data()), DspStatus::ok);
        position += need;
    }
    while (engine->flush (blocks.out.data()) > 0)
    {
    }
    EXPECT_EQ (count.count(), 0u);
    EXPECT_EQ (dspMemory.requests(), 0);
}

namespace
{
/** A drum machine's long kick at the stream's start: a sine body gliding from 110 to 50 Hz and
    decaying by e every 0.5 s, from its zero crossing `first` samples in, on a small offset. No
    click: its attack is the bend where the body sets off. */
std::vector<float> longKick (int frames, int first)
{
    constexpr float offset = 0.004f;
    std::vector<float> x (static_cast<size_t> (frames), offset);
    double phase = 0.0;
    for (int i = first; i < frames; ++i)
    {
        const double t = (i - first) / static_cast<double> (engineRate);
        phase += twoPi<double> * (50.0 + 60.0 * std::exp (-t / 0.02)) / engineRate;
        x[static_cast<size_t> (i)] = offset + static_cast<float> (0.65 * std::exp (-t / 0.5) * std::sin (phase));
    }
    return x;
}

/** The largest second difference of x over [0, to). */
double sharpestBend (const std::vector<float>& x, size_t to)
{
    double sharpest = 0.0;
    for (size_t n = 1; n + 1 < std::min (to, x.size()); ++n)
        sharpest = std::max (sharpest, std::abs (static_cast<double> (x[n + 1]) - 2.0 * x[n] + x[n - 1]));
    return sharpest;
}
} // namespace

class CKelvaneProV3OpeningHit : public ::testing::TestWithParam<std::tuple<int, float>>
{
};

// Compressed, a kick at the stream's start comes out once, with its attack. The frames after the
// opening onset frame compared their magnitudes with the silence before the stream, took the kick
// for a new hit two frames later and took the output over from there: this kick's attack was lost
// (its sharpest bend under 2 % of the input's), and a recorded one whose body was far from zero
// there jumped (a bend 6-9 times the input's sharpest).
TEST_P (CKelvaneProV3OpeningHit, KeepsItsAttackOnce)
{
    const auto [type, stretch] = GetParam();
    auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, 1.0f);
    const v3test::Channels input { longKick (44100, 28) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    constexpr size_t opening = 4410;
    const double ratio = sharpestBend (run.output[0], static_cast<size_t> (opening * stretch)) / sharpestBend (input[0], opening);
    EXPECT_GT (ratio, 0.5);
    EXPECT_LT (ratio, 1.5);
}

INSTANTIATE_TEST_SUITE_P (Compressed, CKelvaneProV3OpeningHit,
                          ::testing::Combine (::testing::Values (v3EngineEfficientV3, v3EngineProV3), ::testing::Values (0.5f, 0.75f, 0.9f)));
