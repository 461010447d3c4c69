/*
 * Checks how a time-stretch source drives its engine, using a factory of fake engines that record
 * each call they receive. The tests set parameters, render blocks through a chain over a ramp and
 * then read the recorded calls, the ramp's position and the read-ahead parameter. Preparing the
 * chain is what gives the source its engine, so tests that inspect the latest engine prepare
 * first, or probe. Together they fix which settings are sent and when, how blocks are cut into
 * pieces of at most 128 samples, how much input has been pulled ahead, and when engines are built,
 * kept, reset or destroyed.
 */
#include "player/sources/stretch/KelvaneAudioSource.h"
#include "player/sources/stretch/PitchCentsModifier.h"
#include "player/sources/stretch/StretchLinearizerModifier.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using hrbControllableAudio::KelvaneAudioSource;
using namespace vendril::test;

namespace
{
constexpr double rate = 44100.0;

/** A time-stretch source over a ramp, with fake engines. */
class KelvaneWithFakeEngine : public ::testing::Test
{
protected:
    // Bypass is off by default, so in most tests even neutral factors would go through the engine.
    explicit KelvaneWithFakeEngine (bool bypassWhenNeutral = false) : stretcher (new KelvaneAudioSource (bypassWhenNeutral, factory)) {}

    void prepare() { chain.chain->prepareToPlay (512, rate); }

    double readAhead() const { return stretcher->getParameter ("kelvaneReadAhead")->getValue()->getAsDouble(); }

    /** The calls of the latest engine that are neither block sizes nor process calls. */
    std::vector<EngineCall> settings() const
    {
        std::vector<EngineCall> found;
        for (const auto& call : factory.latest()->calls)
            if (call.kind != EngineCall::blockSize && call.kind != EngineCall::process)
                found.push_back (call);
        return found;
    }

    // The order of these members matters: the stretcher is built with the factory, and the chain
    // with the ramp and the stretcher, so each is declared after what it uses and destroyed before
    // it.
    FakeStretchEngineFactory factory;
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher;
    RampSource ramp;
    StretchChain chain { ramp, *stretcher };
};

// ---------------------------------------------------------------------------------------------
// The views of the factors.

struct ViewCase
{
    const char* label;
    const char* view;
    double presented;
    // The parameter that holds the factor behind the view; expected is its value after the view
    // has been written.
    const char* stored;
    double expected;
};

class KelvaneFactorViews : public KelvaneWithFakeEngine, public ::testing::WithParamInterface<ViewCase>
{
};

TEST_P (KelvaneFactorViews, StoreTheFactorTheyPresent)
{
    const auto& c = GetParam();
    setParameter (*stretcher, c.view, c.presented);
    // The tolerance scales with the expected factor, so small and large factors are held to the
    // same relative precision.
    EXPECT_NEAR (stretcher->getParameter (c.stored)->getValue()->getAsDouble(), c.expected, 1e-6 * c.expected);
    // And read back what was written, within single precision.
    EXPECT_NEAR (stretcher->getParameter (c.view)->getValue()->getAsDouble(), c.presented, 1e-5 * (1.0 + std::abs (c.presented)));
}

// Semitones s store 2^(s / 12) and cents c store 2^(c / 1200), so -1200 cents give 0.5. The linear
// view is the negated base-10 logarithm of the stretch: 0.30103 stores 10^-0.30103 = 0.5, and
// -0.60206 stores 4.
INSTANTIATE_TEST_SUITE_P (Table, KelvaneFactorViews,
                          ::testing::Values (ViewCase { "semitonesUp", "pitchSemitones", 12.0, "pitchFactor", 2.0 },
                                             ViewCase { "semitonesDown", "pitchSemitones", -12.0, "pitchFactor", 0.5 },
                                             ViewCase { "centsDown", "pitchCents", -1200.0, "pitchFactor", 0.5 },
                                             ViewCase { "centsUp", "pitchCents", 100.0, "pitchFactor", std::pow (2.0, 1.0 / 12.0) },
                                             ViewCase { "linearFaster", "stretchLinear", 0.30103, "stretchFactor", 0.5 },
                                             ViewCase { "linearSlower", "stretchLinear", -0.60206, "stretchFactor", 4.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST_F (KelvaneWithFakeEngine, LinearStretchViewFallsAsTheStretchRises)
{
    setParameter (*stretcher, "stretchFactor", 0.25);
    EXPECT_NEAR (stretcher->getParameter ("stretchLinear")->getValue()->getAsDouble(), 0.60206, 1e-5);
    setParameter (*stretcher, "stretchFactor", 4.0);
    EXPECT_NEAR (stretcher->getParameter ("stretchLinear")->getValue()->getAsDouble(), -0.60206, 1e-5);
    // Because the view falls as the stretch rises, its minimum belongs to a stretch of 4 and its
    // maximum to a stretch of 0.25.
    EXPECT_NEAR (stretcher->getParameter ("stretchLinear")->getMinimum()->getAsDouble(), -0.60206, 1e-5);
    EXPECT_NEAR (stretcher->getParameter ("stretchLinear")->getMaximum()->getAsDouble(), 0.60206, 1e-5);
    // The pitch views reach three octaves: -36 semitones are a factor of 1/8, and 3600 cents a
    // factor of 8.
    EXPECT_NEAR (stretcher->getParameter ("pitchSemitones")->getMinimum()->getAsDouble(), -36.0, 1e-9);
    EXPECT_NEAR (stretcher->getParameter ("pitchCents")->getMaximum()->getAsDouble(), 3600.0, 1e-9);
}

TEST_F (KelvaneWithFakeEngine, AZeroFactorPresentsTheClampNotAnInfinity)
{
    const auto& anyValue = *stretcher->getParameter ("pitchCents")->getValue();
    // Widened from the float literal, whose rounding differs from that of the double 1.0e-16; the
    // narrow tolerances below would notice the difference. The linear view then presents about 16
    // and the cents view about -63781.
    const double floor = static_cast<double> (1.0e-16f);
    double presented = 0.0;

    hrbControllableAudio::StretchLinearizerModifier().apply (anyValue, 0.0, presented);
    EXPECT_TRUE (std::isfinite (presented));
    EXPECT_NEAR (presented, -std::log10 (floor), 1e-9);

    hrbControllableAudio::PitchCentsModifier().apply (anyValue, 0.0, presented);
    EXPECT_TRUE (std::isfinite (presented));
    EXPECT_NEAR (presented, 1200.0 * std::log2 (floor), 1e-6);
}

TEST_F (KelvaneWithFakeEngine, ParametersAndWhatIsSaved)
{
    // Each pair is a name and whether the parameter is left out of the saved state. The views are
    // left out because they are derived from the stored factors, and so is the read-ahead. The
    // order counts too, as the list is compared by index.
    const std::pair<const char*, bool> expected[] = { { "pitchFactor", false }, { "pitchSemitones", true }, { "pitchCents", true }, { "stretchFactor", false }, { "stretchLinear", true }, { "formantFactor", false }, { "kelvaneProcMode", false }, { "kelvaneReadAhead", true } };
    const auto& parameters = stretcher->getParameters();
    ASSERT_EQ (parameters.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (parameters[i]->getName(), expected[i].first);
        EXPECT_EQ (parameters[i]->isExcludedFromState(), expected[i].second) << expected[i].first;
    }
    auto* mode = stretcher->getParameter ("kelvaneProcMode");
    // A new source stands on "Pro" while the parameter's default value reads "Pro V3"; the two are
    // separate values, and both are fixed here.
    EXPECT_EQ (mode->getValue()->getAsString(), "Pro");
    EXPECT_EQ (mode->getDefaultValue()->getAsString(), "Pro V3");
    EXPECT_EQ (mode->getChoices()->size(), 5);
    EXPECT_EQ (stretcher->getParameter ("pitchSemitones")->getChoices()->size(), 25);
}

// ---------------------------------------------------------------------------------------------
// Bypass.

class KelvaneBypass : public KelvaneWithFakeEngine
{
protected:
    KelvaneBypass() : KelvaneWithFakeEngine (true) {}
};

TEST_F (KelvaneBypass, NeutralFactorsPassTheInputBitForBit)
{
    prepare();
    // Stretch, pitch and formant factor in that order. A deviation of 0.0009 to either side still
    // counts as neutral, also when the factors deviate in different directions.
    const double nearlyNeutral[][3] = { { 1.0, 1.0, 1.0 }, { 1.0009, 0.9991, 1.0009 }, { 0.9991, 1.0009, 0.9991 } };

    for (const auto& factors : nearlyNeutral)
    {
        setParameter (*stretcher, "stretchFactor", factors[0]);
        setParameter (*stretcher, "pitchFactor", factors[1]);
        setParameter (*stretcher, "formantFactor", factors[2]);
        EXPECT_TRUE (stretcher->hasNeutralFactors()) << factors[0];
        const auto start = ramp.position;
        const auto out = chain.render (300);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (out.getSample (c, i), RampSource::valueAt (start + i, c)) << factors[0] << " sample " << i;
    }
    // The engine exists after the preparation, but none of the three renders may reach it.
    EXPECT_EQ (factory.latest()->count (EngineCall::process), 0);
}

TEST_F (KelvaneBypass, AStretchJustOutsideTheToleranceGoesThroughTheEngine)
{
    prepare();
    // Together with the 0.0009 above, this places the tolerance between 0.0009 and 0.002. The
    // block of 128 samples is a single piece, hence the one process call.
    setParameter (*stretcher, "stretchFactor", 1.002);
    EXPECT_FALSE (stretcher->hasNeutralFactors());
    chain.render (128);
    EXPECT_EQ (factory.latest()->count (EngineCall::process), 1);
}

TEST_F (KelvaneBypass, ADrainAtNeutralFactorsGoesThroughTheEngineWithSilence)
{
    prepare();
    // Feeding silence takes precedence over the bypass: the engine has to run to give out what it
    // holds, and the input must not be pulled, which the unchanged ramp position shows.
    stretcher->setFeedSilence (true);
    const auto start = ramp.position;
    chain.render (128);
    stretcher->setFeedSilence (false);

    ASSERT_EQ (factory.latest()->count (EngineCall::process), 1);
    for (const auto& call : factory.latest()->calls)
    {
        if (call.kind == EngineCall::process)
        {
            EXPECT_EQ (call.inputPeak, 0.0f);
        }
    }
    EXPECT_EQ (ramp.position, start);
}

// ---------------------------------------------------------------------------------------------
// Factors, read-ahead and feed silence.

TEST_F (KelvaneWithFakeEngine, FactorsAreSentOnceAndAgainAfterAReset)
{
    prepare();
    setParameter (*stretcher, "stretchFactor", 1.5);
    setParameter (*stretcher, "pitchFactor", 1.25);
    setParameter (*stretcher, "formantFactor", 2.0);

    chain.render (128);
    auto sent = settings();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].kind, EngineCall::formant);
    // A formant factor of 2.0 reaches the engine as its reciprocal, 0.5.
    EXPECT_DOUBLE_EQ (sent[0].first, 0.5);
    EXPECT_EQ (sent[1].kind, EngineCall::stretchPitch);
    EXPECT_DOUBLE_EQ (sent[1].first, 1.5);
    EXPECT_DOUBLE_EQ (sent[1].second, 1.25);
    // Sent before the block's process call.
    EXPECT_EQ (factory.latest()->calls.back().kind, EngineCall::process);

    chain.render (128);
    // Unchanged factors are not sent again with the second block.
    EXPECT_EQ (settings().size(), 2u);

    stretcher->reset();
    chain.render (128);
    sent = settings();
    // The two earlier settings, the reset, and both settings once more: after a reset the factors
    // are sent again although no parameter changed.
    ASSERT_EQ (sent.size(), 5u);
    EXPECT_EQ (sent[2].kind, EngineCall::reset);
    EXPECT_EQ (sent[3].kind, EngineCall::formant);
    EXPECT_EQ (sent[4].kind, EngineCall::stretchPitch);

    setParameter (*stretcher, "pitchFactor", 0.75);
    chain.render (128);
    sent = settings();
    // A change of the pitch alone adds two calls, and the last of them carries the new pitch as
    // its second value.
    ASSERT_EQ (sent.size(), 7u);
    EXPECT_DOUBLE_EQ (sent[6].second, 0.75);
}

TEST_F (KelvaneWithFakeEngine, ReadAheadSumsTheSurplusOfEveryPieceAndHoldsWhileDraining)
{
    prepare();
    setParameter (*stretcher, "stretchFactor", 1.5);

    // Each block of 300 is cut into 128, 128 and 44, so 100 blocks make the 300 pieces expected
    // below.
    for (int block = 0; block < 100; ++block)
        chain.render (300);

    // Sum over the pieces: the need reported after each output size, less that size / stretch.
    double expected = 0.0;
    // Holds the output size from the latest block-size call until the process call that follows,
    // whose frame count is the input consumed for that output.
    int pieceSize = 0, pieces = 0;
    for (const auto& call : factory.latest()->calls)
    {
        if (call.kind == EngineCall::blockSize)
            pieceSize = call.frames;
        else if (call.kind == EngineCall::process)
        {
            expected += call.frames - pieceSize / 1.5;
            ++pieces;
        }
    }
    EXPECT_EQ (pieces, 300);
    // Keeps the comparison below from passing merely because both sides are close to zero.
    EXPECT_GT (std::abs (expected), 1.0);
    // Read-ahead is the input pulled less the output divided by the stretch. Turned round, the
    // input pulled is the read-ahead plus 30000 / 1.5 = 20000, which is the ramp position expected
    // next.
    EXPECT_NEAR (readAhead(), expected, 1e-9);
    // Every frame asked for was pulled from the input, in order.
    EXPECT_EQ (ramp.position, static_cast<juce::int64> (std::llround (expected + 100 * 300 / 1.5)));

    const double before = readAhead();
    const auto pulled = ramp.position;
    const auto processed = factory.latest()->count (EngineCall::process);
    stretcher->setFeedSilence (true);
    for (int block = 0; block < 10; ++block)
        chain.render (300);
    stretcher->setFeedSilence (false);

    EXPECT_EQ (readAhead(), before);
    EXPECT_EQ (ramp.position, pulled);
    const auto& calls = factory.latest()->calls;
    int drained = 0;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        // The left side lets only process calls advance the counter, and the comparison uses its
        // value before the increment, so just the calls made after the drain began are checked for
        // silence. Afterwards drained holds the total.
        if (calls[i].kind == EngineCall::process && drained++ >= processed)
        {
            EXPECT_EQ (calls[i].inputPeak, 0.0f);
        }
    }
    // Ten blocks of three pieces each: draining still runs the engine for every piece.
    EXPECT_EQ (drained, processed + 30);

    stretcher->reset();
    // A reset engine holds no input, so nothing is counted as read ahead any more.
    EXPECT_EQ (readAhead(), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Blocks are cut to the engine's size.

class KelvaneSplitting : public KelvaneWithFakeEngine, public ::testing::WithParamInterface<int>
{
};

TEST_P (KelvaneSplitting, BlocksReachTheEngineInPiecesOfAtMost128)
{
    const int blockSize = GetParam();
    prepare();
    setParameter (*stretcher, "stretchFactor", 0.8);
    // Marks where this block's calls begin, so that earlier block-size calls are not taken for
    // pieces.
    const auto before = factory.latest()->calls.size();
    const auto out = chain.render (blockSize);

    std::vector<int> pieces;
    const auto& calls = factory.latest()->calls;
    for (size_t i = before; i < calls.size(); ++i)
        if (calls[i].kind == EngineCall::blockSize)
            pieces.push_back (calls[i].frames);

    int total = 0;
    for (const int piece : pieces)
    {
        EXPECT_GE (piece, 1);
        EXPECT_LE (piece, 128);
        total += piece;
    }
    EXPECT_EQ (total, blockSize);
    // Rounded up: 128 samples make one piece, 129 make two, and 1000 make 1127 / 128 = 8.
    EXPECT_EQ (static_cast<int> (pieces.size()), (blockSize + 127) / 128);
    EXPECT_EQ (factory.latest()->count (EngineCall::process), static_cast<int> (pieces.size()));
    EXPECT_EQ (stretcher->getRefusedPieceCount(), 0);
    // The last output sample is the resampled end of the input pulled so far.
    EXPECT_EQ (out.getSample (0, blockSize - 1), RampSource::valueAt (ramp.position - 1, 0));
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, KelvaneSplitting, ::testing::Values (1, 127, 128, 129, 512, 1000));

class KelvaneRefusedSizes : public KelvaneWithFakeEngine, public ::testing::WithParamInterface<int>
{
};

TEST_P (KelvaneRefusedSizes, ARefusedPieceIsSilentAndNeverProcessed)
{
    // What the fake engine answers when it is told a block size; both tested answers have to be
    // treated as a refusal.
    factory.blockSizeAnswer = GetParam();
    prepare();
    setParameter (*stretcher, "stretchFactor", 1.5);

    juce::AudioBuffer<float> buffer (2, 300);
    // Filled with sound beforehand, so that the silence of a refused piece has to be written and
    // cannot simply be an untouched buffer.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.7f, 300);
    chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 300));

    EXPECT_EQ (factory.latest()->count (EngineCall::process), 0);
    EXPECT_EQ (buffer.getMagnitude (0, 300), 0.0f);
    // The 300 samples are cut into three pieces, and each refusal counts by itself.
    EXPECT_EQ (stretcher->getRefusedPieceCount(), 3);
    // A refused piece pulls no input, so neither the ramp nor the read-ahead moves.
    EXPECT_EQ (ramp.position, 0);
    EXPECT_EQ (readAhead(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Answers, KelvaneRefusedSizes, ::testing::Values (-1, DspStatus::badArgument));

// ---------------------------------------------------------------------------------------------
// Engines that cannot be made, modes and the probe.

TEST_F (KelvaneWithFakeEngine, WithoutAnEngineTheInputPassesThroughAndTheRefusalIsLoggedOnce)
{
    LogCapture log;
    // Set before the preparation, so that the very first attempt to make an engine fails.
    factory.status = DspStatus::outOfMemory;
    prepare();
    setParameter (*stretcher, "stretchFactor", 1.5);

    // The stretch of 1.5 has no effect without an engine: each block advances the input by exactly
    // its own length.
    for (int block = 0; block < 3; ++block)
    {
        const auto start = ramp.position;
        const auto out = chain.render (256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (out.getSample (c, i), RampSource::valueAt (start + i, c));
    }

    EXPECT_FALSE (stretcher->hasEngine());
    EXPECT_EQ (readAhead(), 0.0);
    const auto lines = log.linesOf ("KelvaneAudioSource", "ERROR");
    // One line for the failed preparation; the three blocks rendered without an engine add none.
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("\"Pro\"")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("1000001")) << lines[0];
}

TEST_F (KelvaneWithFakeEngine, ChoosingAModeBuildsItsEngineAndTheNextBlockUsesIt)
{
    prepare();
    ASSERT_EQ (factory.engineCount(), 1u);
    EXPECT_EQ (factory.latest()->mode, 0);
    // The engine is asked for pieces of 128 samples although the chain was prepared for blocks of
    // 512.
    EXPECT_EQ (factory.lastBlockSize, 128);
    EXPECT_EQ (factory.lastChannels, 2);
    EXPECT_EQ (factory.lastSampleRate, rate);
    setParameter (*stretcher, "stretchFactor", 1.5);
    chain.render (128);

    // Each entry differs from the mode before it, starting from "Pro", so every step has to build
    // a new engine.
    const std::pair<const char*, int> choices[] = { { "Efficient", 2 }, { "Pro V3", 10 }, { "Transient", 1 }, { "Efficient V3", 11 }, { "Pro", 0 } };
    for (const auto& [text, mode] : choices)
    {
        // Taken before the change, because latest() answers with the new engine afterwards.
        const auto old = factory.latest();
        stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString (text);
        ASSERT_EQ (factory.latest()->mode, mode) << text;
        EXPECT_TRUE (old->destroyed);
        // The input held by the old engine is gone with it, so the count starts again from zero.
        EXPECT_EQ (readAhead(), 0.0);

        chain.render (128);
        const auto& calls = factory.latest()->calls;
        ASSERT_GE (calls.size(), 2u);
        EXPECT_EQ (factory.latest()->count (EngineCall::process), 1) << text;
        // The stretch did not change, but the new engine has not been told of it, so it is sent
        // once more.
        EXPECT_EQ (factory.latest()->count (EngineCall::stretchPitch), 1) << text;
    }
}

TEST_F (KelvaneWithFakeEngine, AnUnknownModeTextKeepsTheEngine)
{
    LogCapture log;
    prepare();
    const auto engine = factory.latest();
    // A text that is not among the modes is reported with one warning, and the engine in use is
    // neither destroyed nor replaced.
    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Turbo");

    EXPECT_EQ (factory.engineCount(), 1u);
    EXPECT_FALSE (engine->destroyed);
    EXPECT_TRUE (stretcher->hasEngine());
    const auto lines = log.linesOf ("KelvaneAudioSource", "WARN ");
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("Turbo"));

    // Preparing again keeps the engine in force too.
    prepare();
    EXPECT_EQ (factory.engineCount(), 1u);
}

TEST_F (KelvaneWithFakeEngine, BeforePreparationAModeIsOnlyRecorded)
{
    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
    // Not even an attempt is made: the engine is built by the preparation, which brings the sample
    // rate.
    EXPECT_EQ (factory.attempts, 0);
    EXPECT_FALSE (stretcher->hasEngine());

    prepare();
    ASSERT_EQ (factory.engineCount(), 1u);
    EXPECT_EQ (factory.latest()->mode, 11);

    // A second preparation at the same rate only resets; another rate rebuilds.
    prepare();
    EXPECT_EQ (factory.engineCount(), 1u);
    EXPECT_EQ (factory.latest()->count (EngineCall::reset), 1);
    chain.chain->prepareToPlay (512, 48000.0);
    EXPECT_EQ (factory.engineCount(), 2u);
    EXPECT_EQ (factory.lastSampleRate, 48000.0);

    chain.chain->releaseResources();
    EXPECT_FALSE (stretcher->hasEngine());
    // Index 1 is the second engine, the one built for 48000 Hz; releasing the resources destroys
    // it.
    EXPECT_TRUE (factory.engine (1)->destroyed);
}

TEST_F (KelvaneWithFakeEngine, ProbeMakesATemporaryEngineOfTheFamilyUntilPrepared)
{
    // "Pro" is of the Pro family: the probe uses mode 0 at 44100 Hz; the fake needs 128 / 0.25
    // frames at the smallest stretch.
    EXPECT_EQ (stretcher->probeFramesNeeded(), 512);
    // The probe made this engine, took its answer and destroyed it, leaving the source without
    // one.
    ASSERT_EQ (factory.engineCount(), 1u);
    EXPECT_EQ (factory.latest()->mode, 0);
    EXPECT_TRUE (factory.latest()->destroyed);

    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
    EXPECT_EQ (stretcher->probeFramesNeeded(), 512);
    // The mode chosen is "Efficient V3", number 11, but the probe uses 10, the number of "Pro V3",
    // for that family.
    EXPECT_EQ (factory.latest()->mode, 10);
    EXPECT_EQ (factory.lastSampleRate, 44100.0);

    chain.chain->prepareToPlay (512, 96000.0);
    const int attempts = factory.attempts;
    EXPECT_EQ (stretcher->probeFramesNeeded(), 512);
    // Once prepared, the source answers from the engine it has, so the probe makes no further
    // attempt.
    EXPECT_EQ (factory.attempts, attempts);

    factory.status = DspStatus::badArgument;
    // Released first, so that the probe has to make an engine again; when that fails, it answers
    // 0.
    chain.chain->releaseResources();
    EXPECT_EQ (stretcher->probeFramesNeeded(), 0);
}

TEST_F (KelvaneWithFakeEngine, RestoreMovesTheRootBackByTheReadAhead)
{
    juce::AudioBuffer<float> material (2, 20000);
    for (int i = 0; i < 20000; ++i)
        material.setSample (0, i, static_cast<float> (i)), material.setSample (1, i, static_cast<float> (i));
    // The false makes the source read from material directly without copying it, so material has
    // to outlive it.
    juce::MemoryAudioSource memory (material, false);
    StretchChain positioned (memory, *stretcher);
    positioned.chain->prepareToPlay (512, rate);
    setParameter (*stretcher, "stretchFactor", 0.7);

    // 2100 output samples at a stretch of 0.7 need 3000 input samples plus the read-ahead, far
    // from the end of the 20000 available.
    for (int block = 0; block < 7; ++block)
        positioned.render (300);

    const double ahead = readAhead();
    const auto position = memory.getNextReadPosition();
    // A smaller read-ahead would round to no movement, and the position check below would prove
    // nothing.
    ASSERT_GT (std::abs (ahead), 0.5);
    stretcher->memorizeState();
    // Moves the input on after the state was memorised, so that restoring has something to undo.
    positioned.render (300);
    stretcher->restoreState();

    // The input goes back to the memorised position less the read-ahead: the engine is reset and
    // loses what it held, so those samples have to be read again. The position is a whole number,
    // hence the rounding.
    EXPECT_EQ (memory.getNextReadPosition(), position - juce::roundToInt (ahead));
    EXPECT_EQ (readAhead(), 0.0);
    EXPECT_EQ (factory.latest()->count (EngineCall::reset), 1);
}
} // namespace
