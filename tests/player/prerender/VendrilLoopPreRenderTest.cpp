/*
 * Exercises the chain that renders a loop's stretch, pitch and formant settings into a buffer, and
 * the job that drives it. Most tests install a source sample in the job and run it on the test
 * thread; the last one lets two real loops load a file. The text describing the settings is
 * central, since together with the URL it forms the key under which a rendering is pooled and
 * found. So the tests ask that equal settings give equal texts, that neutral settings skip the
 * rendering, and that a rendering overtaken by a change is not listed.
 */
#include "library/cache/SampleCacheKey.h"
#include "player/sequencing/SliceSequencer.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/player/support/SampleLoopFixture.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using namespace vendril::test;

// For the tests on the PreRender fixture this is just the first part of a key. They install their
// samples directly, so no file with this path is needed.
const juce::String url = "/samples/Loops/Bass_120_Am.wav";

/** A stereo sample of the length holding a 441 Hz sine (amplitude 0.5), or the constant 0.5. */
PreparedSample::Ptr makeSourceSample (SamplePoolManager& pool, int length, bool constant = false)
{
    juce::AudioBuffer<float> audio (2, length);
    // At 44100 Hz a 441 Hz sine has a period of exactly 100 samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, constant ? 0.5f : 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 441.0 * i / 44100.0)));
    // The settings part of the key is empty, which keeps the source's key apart from that of a
    // rendering made from it.
    return PreparedSample::create (makeSampleCacheKey (url, {}), &pool, std::move (audio));
}

/** A loop's pre-render chain and job, run on the test thread as the preparation thread runs them. */
class PreRender : public ::testing::Test
{
protected:
    // The loop is built on the engine, so the engine is declared first. The fakes below pass their
    // own factory here.
    explicit PreRender (hrbControllableAudio::StretchEngineFactory* factory = nullptr) : loop (engine, factory)
    {
        engine.masterBpm.set (120.0);
        loop.setParameter ("kelvaneProcMode", "Efficient V3");
    }

    // Waits for the engine's remaining work before the loop and the engine are destroyed.
    ~PreRender() override { EXPECT_TRUE (engine.waitUntilIdle()); }

    VendrilLoopPreRenderChain& chain() const { return loop.source->getPreRenderChain(); }
    VendrilLoopPreRenderJob& job() const { return loop.source->getPreRenderJob(); }

    // Writes the stretch factor itself, so a test can choose it freely instead of deriving it from
    // two tempos.
    void setStretch (double stretch) { chain().getTimeStretchSource().getStretchFactorParameter().getValue()->setFromDouble (stretch); }

    /** Installs the source sample and runs the job; returns its result code. */
    int run (const PreparedSample::Ptr& source)
    {
        // Stands in for a load that ended well: the job receives the URL, the sample, the load's
        // result code and an empty error text.
        job().installPreparedSample (url, source, SampleJobResult::done, {});
        return job().run (*engine.manager);
    }

    // Computed from the settings as they are at the call. To refer to an earlier rendering, keep
    // the key from before the change.
    juce::String key() { return makeSampleCacheKey (url, chain().describeRenderSettings()); }

    SampleEngineFixture engine;
    SampleLoopFixture loop;
};

//==============================================================================
struct TempoCase
{
    const char* label;
    double masterBpm;
    double stretch;
    const char* ending;
};

class SettingsTexts : public PreRender, public ::testing::WithParamInterface<TempoCase>
{
};

TEST_P (SettingsTexts, EndWithTheMasterTempoAndTheStretchFactor)
{
    engine.masterBpm.set (GetParam().masterBpm);
    setStretch (GetParam().stretch);
    const auto text = chain().describeRenderSettings();
    // Looks at what follows the last closing state tag, so the rows need not repeat the whole
    // state.
    EXPECT_EQ (text.fromLastOccurrenceOf ("</state>", false, false).trim(), GetParam().ending);
    // A second call without a change must give the same text, otherwise a rendering could not be
    // found again under its key.
    EXPECT_EQ (chain().describeRenderSettings(), text);
}

INSTANTIATE_TEST_SUITE_P (Table, SettingsTexts,
                          ::testing::Values (TempoCase { "whole", 120.0, 1.0, "120-stretch1" }, TempoCase { "half", 97.5, 1.5, "97.5-stretch1.5" },
                                             TempoCase { "sixDigits", 133.3333333, 0.9000000001, "133.333-stretch0.9" },
                                             TempoCase { "slow", 60.25, 96.0 / 90.0, "60.25-stretch1.06667" }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST_F (PreRender, TheTextHoldsTheSettingsAndThePublishedSlices)
{
    // Expected in the text as 0.123456789, so the state keeps nine significant digits where the
    // ending keeps six.
    loop.setParameter ("pitchSemitones.fine", 0.1234567890123);
    loop.setParameter ("relativeBpm", 2.0);
    auto& slices = chain().getPitchSequencer().getSlicesParameter();
    // Changes one slice in place; the notification on the next line then publishes the list, and
    // the text must show the 0.75.
    slices.getValueList()->get (3)->setFromDouble (0.75);
    slices.notifyListeners (false);

    const auto text = chain().describeRenderSettings();
    for (const char* expected : { "name=\"pitchSemitones.fine\" value=\"0.123456789\"", "name=\"relativeBpm\" value=\"2\"", "name=\"kelvaneProcMode\" value=\"Efficient V3\"",
                                  "name=\"sourceBpm\"", "name=\"pitchSemitones.slices\"", "<v>0.75</v>", "name=\"formantFactor.slices\"", "name=\"formantFactor.xyMode\"" })
        EXPECT_TRUE (text.contains (expected)) << expected << " in " << text;
    EXPECT_FALSE (text.contains ("crossfadeBufferSize")) << "not part of the state";
}

TEST_F (PreRender, PitchSpeedEndsTheTextAndChangesTheKey)
{
    const auto stretched = key();
    // Mode 3 adds a suffix to the ending, while tempo and stretch stay the same. Without the
    // suffix both modes would share a key, and one would be given the other's rendering.
    loop.modeParameter->getValue()->setFromInt (3);
    EXPECT_TRUE (chain().describeRenderSettings().endsWith ("120-stretch1-beatSynched")) << chain().describeRenderSettings();
    EXPECT_NE (key(), stretched);
    loop.modeParameter->getValue()->setFromInt (2);
    // Going back to mode 2 must restore the first key exactly, so the earlier rendering can be
    // found again.
    EXPECT_EQ (key(), stretched);
}

// Builds the text 10000 times on each of two threads while a third writes to the same parameters.
// Since the written values equal the present ones, each text must match the one made beforehand,
// and a single difference means that a build saw a half-finished state.
TEST_F (PreRender, TwoThreadsBuildIdenticalTextsAtOnce)
{
    constexpr int builds = 10000;
    // Set before the expected text is made, and equal to what the writer keeps writing.
    loop.setParameter ("pitchSemitones.xyMode", 3.0);
    const auto expected = chain().describeRenderSettings();
    std::atomic<bool> stop { false };
    // The threads just count differences; the one expectation is checked after they are joined.
    std::atomic<int> differing { 0 };

    // A third thread keeps writing the values the settings already have.
    std::thread writer ([&] {
        while (! stop.load())
        {
            chain().getPitchSemitonesXyParameter().getValue()->setFromDouble (3.0);
            loop.source->getRelativeBpmParameter().getValue()->setFromDouble (1.0);
        }
    });
    auto build = [&] {
        for (int i = 0; i < builds; ++i)
            if (chain().describeRenderSettings() != expected)
                ++differing;
    };
    std::thread first (build), second (build);
    // The builders are joined before the writer is told to stop, so writing goes on during all the
    // builds.
    first.join();
    second.join();
    stop.store (true);
    writer.join();
    EXPECT_EQ (differing.load(), 0);
}

//==============================================================================
struct NeutralCase
{
    const char* label;
    // The neutral values are 1 for stretch and formant, and 0 for the three pitches.
    double stretch, pitchXy, pitchFine, formantXy, slicePitch;
    bool renders;
};

class Neutrality : public PreRender, public ::testing::WithParamInterface<NeutralCase>
{
};

TEST_P (Neutrality, DecidesWhetherTheSampleIsRendered)
{
    constexpr int length = 4410;
    const auto& c = GetParam();
    setStretch (c.stretch);
    loop.setParameter ("pitchSemitones.xyMode", c.pitchXy);
    loop.setParameter ("pitchSemitones.fine", c.pitchFine);
    loop.setParameter ("formantFactor.xyMode", c.formantXy);
    auto& slices = chain().getPitchSequencer().getSlicesParameter();
    slices.getValueList()->get (5)->setFromDouble (c.slicePitch);
    slices.notifyListeners (false);

    const auto source = makeSourceSample (*engine.manager, length);
    // Rendered or not, the job reports done. The difference shows in which sample it hands out.
    ASSERT_EQ (run (source), SampleJobResult::done);
    const auto result = job().getPreparedSample();
    ASSERT_NE (result, nullptr);
    // With neutral settings the job returns the source object itself, so comparing pointers tells
    // whether anything was rendered.
    EXPECT_EQ (result != source, c.renders);
    // A stretch of 1.002 gives round (4410 * 1.002) = 4419 frames. A stretch of 1.0005 counts as
    // neutral, and the length stays 4410 instead of becoming 4412.
    EXPECT_EQ (result->getForwardBuffer().getNumSamples(), c.renders ? static_cast<int> (std::lround (length * c.stretch)) : length);
    EXPECT_EQ (chain().getSourceSample(), nullptr) << "the chain lets its source go";
}

// Pairs of rows enclose the tolerances from both sides: for stretch and fine pitch it lies between
// 0.0005 and 0.002, for a slice's pitch between 0.00005 and 0.0002. A change to a tolerance within
// these bounds goes unnoticed here.
INSTANTIATE_TEST_SUITE_P (Table, Neutrality,
                          ::testing::Values (NeutralCase { "neutral", 1.0, 0.0, 0.0, 1.0, 0.0, false },
                                             NeutralCase { "stretchWithinTolerance", 1.0005, 0.0, 0.0, 1.0, 0.0, false },
                                             NeutralCase { "stretchBeyondTolerance", 1.002, 0.0, 0.0, 1.0, 0.0, true },
                                             NeutralCase { "pitchSemitone", 1.0, 1.0, 0.0, 1.0, 0.0, true },
                                             NeutralCase { "fineWithinTolerance", 1.0, 0.0, 0.0005, 1.0, 0.0, false },
                                             NeutralCase { "fineBeyondTolerance", 1.0, 0.0, 0.002, 1.0, 0.0, true },
                                             NeutralCase { "formant", 1.0, 0.0, 0.0, 1.002, 0.0, true },
                                             NeutralCase { "slicePitchWithinTolerance", 1.0, 0.0, 0.0, 1.0, 0.00005, false },
                                             NeutralCase { "slicePitchBeyondTolerance", 1.0, 0.0, 0.0, 1.0, 0.0002, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST_F (PreRender, RendersAtOneAndAHalfWithFadedEndsAndPoolsItWithItsReverse)
{
    constexpr int length = 44100;
    setStretch (1.5);
    const auto source = makeSourceSample (*engine.manager, length);
    ASSERT_EQ (run (source), SampleJobResult::done);
    const auto result = job().getPreparedSample();
    ASSERT_NE (result, nullptr);
    const auto& forward = result->getForwardBuffer();
    // 44100 * 1.5 = 66150. The positions below count back from this length.
    ASSERT_EQ (forward.getNumSamples(), 66150);
    ASSERT_EQ (forward.getNumChannels(), 2);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        // The engine's sine is at full strength before the fade-out, which then brings it to 0.
        EXPECT_GT (forward.getMagnitude (c, 66150 - 1024, 512), 0.4f);
        // Here j counts back from the last sample, so the limit falls to 0.05 at the very end.
        // That margin leaves room for the fade's last step, which is not quite 0, and for a real
        // engine's sine not being exactly 0.5 high.
        for (int j = 0; j < PlayerLimits::renderFadeOutSamples; ++j)
            ASSERT_LE (std::abs (forward.getSample (c, 66150 - 1 - j)), 0.5f * j / PlayerLimits::renderFadeOutSamples + 0.05f) << j;
        // The fade-in starts with a gain of 0, so the first sample is exactly 0 whatever the
        // engine delivers.
        EXPECT_EQ (forward.getSample (c, 0), 0.0f);
    }

    EXPECT_EQ (result->getKey(), key());
    // Looks the rendering up as another loop would, by key alone, and must get the same object.
    const auto found = engine.manager->findSample (key());
    EXPECT_TRUE (found.inPool);
    EXPECT_EQ (found.sample, result);
}

TEST_F (PreRender, AnEarlierRenderingIsFoundInsteadOfRendering)
{
    setStretch (1.25);
    ASSERT_EQ (run (makeSourceSample (*engine.manager, 4410)), SampleJobResult::done);
    const auto first = job().getPreparedSample();
    // The second source is a new object with the same content. The result can equal the first one
    // just by being looked up under the shared key, which the reference in first keeps alive in
    // the pool.
    ASSERT_EQ (run (makeSourceSample (*engine.manager, 4410)), SampleJobResult::done);
    EXPECT_EQ (job().getPreparedSample(), first);
}

TEST_F (PreRender, WithoutASourceSampleTheLoadsResultComesBack)
{
    // When a load fails, the job has nothing to render. It passes on the load's code and text, so
    // the caller learns the real reason.
    job().installPreparedSample ({}, nullptr, SampleJobResult::tooLarge, "too long");
    EXPECT_EQ (job().run (*engine.manager), SampleJobResult::tooLarge);
    EXPECT_EQ (job().getErrorText(), "too long");
    EXPECT_EQ (job().getPreparedSample(), nullptr);
}

//==============================================================================
/** The same chain over fake engines, which resample linearly, so the fades show exactly. */
class FakePreRender : public PreRender
{
protected:
    FakePreRender() : PreRender (&factory) {}

    // Static because the base class receives its address and may use it while it is being
    // constructed, before an ordinary member of this class would exist. In return, its status and
    // hook carry over from test to test, so tests set the status they need and undo their changes.
    static FakeStretchEngineFactory factory;
};

FakeStretchEngineFactory FakePreRender::factory;

class LoopingKept : public FakePreRender, public ::testing::WithParamInterface<bool>
{
};

TEST_P (LoopingKept, FadesInAndOutOnEveryChannelAndRestoresSourceLooping)
{
    factory.status = DspStatus::ok;
    // The render has to produce one pass of the loop and may change this setting for that. The
    // test checks that the user's value is back afterwards, for both false and true.
    auto& looping = *chain().getMemorySource().getParameter ("sourceLooping")->getValue();
    looping.setFromBool (GetParam());
    setStretch (1.5);
    // A constant source of 0.5 stays 0.5 under linear resampling, so each output sample divided by
    // 0.5 is the fade's gain.
    ASSERT_EQ (run (makeSourceSample (*engine.manager, 4000, true)), SampleJobResult::done);
    EXPECT_EQ (looping.getAsBool(), GetParam());

    const auto& out = job().getPreparedSample()->getForwardBuffer();
    ASSERT_EQ (out.getNumSamples(), 6000);
    for (int c = 0; c < 2; ++c)
    {
        // The gain rises as i / N, from 0 at the first sample to full just after the fade.
        for (int i = 0; i < PlayerLimits::renderFadeInSamples; ++i)
            ASSERT_NEAR (out.getSample (c, i), 0.5f * i / PlayerLimits::renderFadeInSamples, 1e-6f) << c << " " << i;
        // The gain falls as 1 - j / N: full at the first sample of the fade and 1 / N at the last,
        // not 0.
        for (int j = 0; j < PlayerLimits::renderFadeOutSamples; ++j)
            ASSERT_NEAR (out.getSample (c, 6000 - PlayerLimits::renderFadeOutSamples + j), 0.5f * (1.0f - static_cast<float> (j) / PlayerLimits::renderFadeOutSamples), 1e-6f)
                << c << " " << j;
        // The middle lies outside both fades and must be untouched, which is why the comparison is
        // exact.
        EXPECT_EQ (out.getSample (c, 3000), 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Both, LoopingKept, ::testing::Bool());

TEST_F (FakePreRender, ARefusedEngineRendersNothingAndStoresNothing)
{
    // Makes the factory refuse each engine, as for a mode that is not available. The stretch of
    // 1.5 is needed too, because neutral settings would end without a rendering.
    factory.status = DspStatus::badArgument;
    setStretch (1.5);
    EXPECT_EQ (run (makeSourceSample (*engine.manager, 4000)), VendrilLoopPreRenderJob::engineUnavailable);
    EXPECT_EQ (job().getErrorText(), "The time-stretch mode 'Efficient V3' is not available");
    EXPECT_EQ (job().getPreparedSample(), nullptr);
    EXPECT_FALSE (engine.manager->isAvailable (key(), true));
    // Forces out whatever the pool still holds. An unfinished rendering left there would now
    // appear as a file in the folder checked below.
    engine.manager->saveAllToCache();
    EXPECT_TRUE (engine.waitUntilIdle());
    EXPECT_TRUE (engine.manager->getCacheFolder().findChildFiles (juce::File::findFiles, true).isEmpty());
    // The factory is shared by the whole class, so the refusal must not reach the next test.
    factory.status = DspStatus::ok;
}

/** A setting another thread writes while the chain renders. */
struct SettingChange
{
    const char* label;
    const char* parameter;
    double value;
};

class SettingChangedWhileRendering : public FakePreRender, public ::testing::WithParamInterface<SettingChange>
{
};

// The chain reads its settings block by block, so a write in the middle of a rendering leaves a
// buffer of the old stretch's length whose rest follows the new settings. Listed under the old
// key, it would be found whenever the old settings come back (a host tempo changed back): the
// job drops it. Run again without a write, the same job renders and lists the new settings.
TEST_P (SettingChangedWhileRendering, DropsTheRenderingOfTwoSettings)
{
    factory.status = DspStatus::ok;
    setStretch (1.5);
    // Taken now, because key follows the settings and would name the new ones after the write.
    const auto before = key();
    int processed = 0;
    // The hook runs inside the rendering, on the third process call, so the change arrives at the
    // same point in every run and needs no second thread.
    factory.onProcess = [this, &processed] {
        if (++processed == 3)
            loop.setParameter (GetParam().parameter, GetParam().value);
    };
    EXPECT_EQ (run (makeSourceSample (*engine.manager, 4000)), VendrilLoopPreRenderJob::superseded);
    // The hook refers to a local variable and to this fixture, while the static factory outlives
    // both.
    factory.onProcess = nullptr;
    EXPECT_GT (processed, 3) << "the rendering ended before the write";
    EXPECT_EQ (job().getPreparedSample(), nullptr);
    EXPECT_FALSE (engine.manager->isAvailable (before, true));

    // The written value has to differ from the present one. Were the keys equal, dropping the
    // rendering would have had no reason.
    ASSERT_NE (key(), before);
    EXPECT_EQ (run (makeSourceSample (*engine.manager, 4000)), SampleJobResult::done);
    ASSERT_NE (job().getPreparedSample(), nullptr);
    EXPECT_TRUE (engine.manager->isAvailable (key(), true));
}

// A stretch, a pitch and a tempo, each of them a setting that is part of the key. A new row needs
// a value that differs from the fixture's.
INSTANTIATE_TEST_SUITE_P (Table, SettingChangedWhileRendering,
                          ::testing::Values (SettingChange { "stretch", "stretchFactor", 2.0 }, SettingChange { "pitch", "pitchSemitones.xyMode", 3.0 },
                                             SettingChange { "sourceTempo", "sourceBpm", 100.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

//==============================================================================
TEST (PreRenderSharing, TwoLoopsWithOneUrlAndEqualSettingsShareOneRendering)
{
    SampleEngineFixture engine;
    engine.masterBpm.set (100.0);
    const auto file = engine.folder.getChildFile ("Loops/Bass_120_Am.wav");
    file.getParentDirectory().createDirectory();
    const auto wav = vendril::tools::makeWavFile (22050, [] (int, int i) { return 0.5f * static_cast<float> (std::sin (i * 0.0628)); });
    file.replaceWithData (wav.getData(), wav.getSize());

    {
        // Both loops ask for the file before messages are pumped, so the second request does not
        // wait for the first to be ready.
        SampleLoopFixture first (engine), second (engine);
        first.setParameter ("fileName", file.getFullPathName());
        second.setParameter ("fileName", file.getFullPathName());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return first.source->getPreparedSample() != nullptr && second.source->getPreparedSample() != nullptr; }, 20000));

        // One object for both loops, not two equal ones. Equal texts on the next line are what
        // makes the keys agree.
        EXPECT_EQ (first.source->getPreparedSample(), second.source->getPreparedSample());
        EXPECT_EQ (first.source->getPreRenderChain().describeRenderSettings(), second.source->getPreRenderChain().describeRenderSettings());
        // The stretch is 120 / 100 = 1.2, so 22050 frames become 26460.
        EXPECT_EQ (first.source->getPreparedSample()->getForwardBuffer().getNumSamples(), static_cast<int> (std::lround (22050 * 1.2)));
        EXPECT_TRUE (engine.waitUntilIdle());
    }
    // Waits once more, because destroying the loops lets go of the sample and can give the engine
    // new work, which must end before the engine does.
    EXPECT_TRUE (engine.waitUntilIdle());
}
} // namespace
