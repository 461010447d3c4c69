/*
 * Runs a loop's sample source against a sample engine with a preparation thread and follows a
 * setting from its change to the audio that is played. A change raises "adjusting"; once it has
 * settled a rendering is requested, and the finished sample is taken at once by an idle loop or at
 * the next snap by a playing one. SampleSource supplies the waiting and loading steps,
 * RequestCounter counts requests, and BlockingJob holds the preparation thread so that a test can
 * act at a known moment. The last part repeats the tempo checks with the real resampler.
 */
#include "framework/lib/notification/DeferredReleaseQueue.h"
#include "library/cache/SampleCacheKey.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/player/support/SampleLoopFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{
using namespace vendril::test;
using hrbControllableAudio::VendrilSampleAudioSource;

/** A stereo WAV file of the name in the folder: sample i of channel c holds ((i % 1000) + 1) / 2000
    + c / 4, so every position of a short file is told apart. Returns its absolute path. */
juce::String writeWav (const juce::File& folder, const juce::String& name, int length)
{
    const auto file = folder.getChildFile (name);
    // Names such as Loops/Bass_120_Am.wav bring a folder of their own, which has to exist before
    // the file is written.
    file.getParentDirectory().createDirectory();
    // The size is worked out rather than read: 4 bytes for each stereo frame of 16-bit samples and
    // a header of 44 bytes. The data is a temporary that lives until this call returns.
    file.replaceWithData (vendril::tools::makeWavFile (length, [] (int c, int i) { return ((i % 1000) + 1) / 2000.0f + c / 4.0f; }).getData(),
                          static_cast<size_t> (length) * 4 + 44);
    return file.getFullPathName();
}

/** Counts the requests of a source: the rises of its "rendering". */
class RequestCounter final : public hrbControllableAPI::ParameterChangeListener
{
public:
    // Keeps a reference to the parameter, so the source must outlive the counter; the destructor
    // takes the listener off again with the same flag.
    explicit RequestCounter (VendrilSampleAudioSource& watched) : rendering (watched.getPreRenderChain().getRenderingParameter())
    {
        rendering.addListener (this, true);
    }

    ~RequestCounter() override { rendering.removeListener (this, true); }

    void parameterChanged (hrbControllableAPI::ParameterPtr) override
    {
        // The parameter also reports when it falls, at the end of a rendering; only the rise
        // stands for a request.
        if (rendering.getValue()->getAsBool())
        {
            ++requests;
            lastRequestTime = juce::Time::getMillisecondCounter();
        }
    }

    hrbControllableAPI::Parameter& rendering;
    // Atomic because the callback runs on the thread that writes the parameter, while the test
    // reads from its own.
    std::atomic<int> requests { 0 };
    std::atomic<juce::uint32> lastRequestTime { 0 };
};

/** A job that holds the preparation thread until it is let go. */
class BlockingJob final : public SamplePreparationJob
{
public:
    int run (SamplePoolManager&) override
    {
        // Stored before started is signalled, so a test that has waited for started can read it.
        runner = std::this_thread::get_id();
        started.signal();
        // Waits without a time limit. A test that adds this job must signal release, otherwise the
        // preparation thread does not become idle again.
        release.wait (-1);
        return SampleJobResult::done;
    }

    int getWorkAmount() const override { return SampleJobWork::library; }

    juce::WaitableEvent started, release;
    std::thread::id runner;
};

class SampleSource : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so no job is left working for a loop or an engine
    // that is about to go.
    ~SampleSource() override { EXPECT_TRUE (engine.waitUntilIdle()); }

    /** Sets the file name and waits until its rendering is played. */
    void load (const juce::String& fileName)
    {
        loop->setParameter ("fileName", fileName);
        // A sample alone proves nothing, since an earlier one may still be there. Setting a new
        // name raises "adjusting", so the wait ends only once the change has settled, its
        // rendering is over and the queue is empty.
        ASSERT_TRUE (pumpMessagesUntil ([this, fileName] {
            const auto sample = loop->source->getPreparedSample();
            return sample != nullptr && ! loop->read ("adjusting") && ! loop->read ("rendering")
                   && engine.manager->getPreparationThread().getNumQueuedJobs() == 0;
        }));
    }

    /** Loads a sample of the length, starts the loop and plays the samples. */
    void playFor (int length, int samples)
    {
        // Loaded before the loop starts, so the idle loop takes the sample at once and playback
        // begins with it.
        load (writeWav (engine.folder.get(), "Bass_120_Am.wav", length));
        loop->playing.set (true);
        loop->render (samples);
    }

    /** Sets the file name of a new sample of the length and waits until its replacement is armed. */
    void armWith (int length)
    {
        loop->setParameter ("fileName", writeWav (engine.folder.get(), "Keys_120_C.wav", length));
        // Needs a playing loop, because an idle one takes the sample directly and does not enable
        // the event. Nothing is rendered while waiting, so the read position stays where it was.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return loop->source->getReplaceSampleEvent().isEnabled(); }));
    }

    int totalLength() { return static_cast<int> (loop->read ("totalLength")); }
    int readPosition() { return static_cast<int> (loop->read ("nextReadPosition")); }

    // Declared before the loop, which is built on it and has to be destroyed first.
    SampleEngineFixture engine;
    std::unique_ptr<SampleLoopFixture> loop { std::make_unique<SampleLoopFixture> (engine) };
};

//==============================================================================
struct StretchCase
{
    const char* label;
    double sourceBpm, masterBpm, relativeBpm;
    int resamplingMode;
    double stretch; // the pre-render's "stretchFactor"
    // Depends on the tempos alone: source / (master × relative), or 1 if the source or master
    // tempo is 0. stretch is the same except in resampling mode 3, where it stays 1.
    double tempoFactor; // computeStretchFactor
};

class StretchFactors : public SampleSource, public ::testing::WithParamInterface<StretchCase>
{
};

TEST_P (StretchFactors, FollowTheTemposUnlessPitchSpeed)
{
    const auto& c = GetParam();
    engine.masterBpm.set (c.masterBpm);
    loop->resamplingMode.set (c.resamplingMode);
    loop->setParameter ("relativeBpm", c.relativeBpm);
    loop->setParameter ("sourceBpm", c.sourceBpm);

    // Read straight after the writes without pumping messages, so the factor has to follow each
    // change synchronously.
    EXPECT_DOUBLE_EQ (loop->read ("stretchFactor"), c.stretch);
    EXPECT_DOUBLE_EQ (loop->source->getPreRenderChain().getTimeStretchSource().getStretchFactorParameter().getValue()->getAsDouble(), c.stretch);
    EXPECT_DOUBLE_EQ (loop->source->computeStretchFactor(), c.tempoFactor);
}

// 120 against 60 × 1 gives 2, against 60 × 2 gives 1, and 100 against 125 gives 0.8. The last two
// rows use mode 3: the tempos still give 2 and 0.8, yet the pre-render is left at 1.
INSTANTIATE_TEST_SUITE_P (Table, StretchFactors,
                          ::testing::Values (StretchCase { "double", 120.0, 60.0, 1.0, 1, 2.0, 2.0 },
                                             StretchCase { "relativeTwo", 120.0, 60.0, 2.0, 1, 1.0, 1.0 },
                                             StretchCase { "slower", 100.0, 125.0, 1.0, 2, 0.8, 0.8 },
                                             StretchCase { "noSourceTempo", 0.0, 60.0, 1.0, 1, 1.0, 1.0 },
                                             StretchCase { "noMasterTempo", 120.0, 0.0, 1.0, 1, 1.0, 1.0 },
                                             StretchCase { "pitchSpeed", 120.0, 60.0, 1.0, 3, 1.0, 2.0 },
                                             StretchCase { "pitchSpeedSlower", 120.0, 150.0, 1.0, 3, 1.0, 0.8 }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST_F (SampleSource, LeavingPitchSpeedStretchesAgain)
{
    engine.masterBpm.set (150.0);
    loop->resamplingMode.set (3);
    loop->setParameter ("sourceBpm", 120.0);
    EXPECT_DOUBLE_EQ (loop->read ("stretchFactor"), 1.0);
    // Only the mode changes here, and that alone must bring back the factor 120 / 150.
    loop->resamplingMode.set (2);
    EXPECT_DOUBLE_EQ (loop->read ("stretchFactor"), 0.8);
}

//==============================================================================
struct FileNameCase
{
    const char* label;
    const char* name;
    // 0 stands for a master tempo that is not set yet; the first loop with a tempo then supplies
    // it.
    double masterBefore;
    double sourceBpm, masterAfter;
    bool looping;
};

class FileNames : public SampleSource, public ::testing::WithParamInterface<FileNameCase>
{
};

TEST_P (FileNames, SetTheTempoAndTheLooping)
{
    const auto& c = GetParam();
    engine.masterBpm.set (c.masterBefore);
    auto& loopingEnabled = *loop->findLoopParameter ("loopingEnabled");
    // Value and default both start at the opposite of what is expected, so the test fails if the
    // file name does not set either of them.
    loopingEnabled.getValue()->setFromBool (! c.looping);
    loopingEnabled.getDefaultValue()->setFromBool (! c.looping);

    // No such file is written: the tempo and looping come from the name alone and are checked
    // before any message is handled.
    loop->setParameter ("fileName", engine.folder.getChildFile (c.name).getFullPathName());

    EXPECT_DOUBLE_EQ (loop->read ("sourceBpm"), c.sourceBpm);
    EXPECT_DOUBLE_EQ (engine.masterBpm.get(), c.masterAfter);
    EXPECT_EQ (loopingEnabled.getValue()->getAsBool(), c.looping);
    EXPECT_EQ (loopingEnabled.getDefaultValue()->getAsBool(), c.looping);
    EXPECT_EQ (loop->read ("sourceLooping") != 0.0, c.looping);
    EXPECT_TRUE (loop->read ("adjusting"));
}

// A master of 0 takes over 120 while one of 100 is kept. The single shot carries 120 in its name,
// but its source tempo stays 0, it leaves the master alone and turns looping off.
INSTANTIATE_TEST_SUITE_P (Table, FileNames,
                          ::testing::Values (FileNameCase { "firstLoopSetsTheMaster", "Loops/Bass_120_Am.wav", 0.0, 120.0, 120.0, true },
                                             FileNameCase { "masterKept", "Loops/Bass_120_Am.wav", 100.0, 120.0, 100.0, true },
                                             FileNameCase { "letterPrefix", "D_Bass_128_Am.wav", 100.0, 128.0, 100.0, true },
                                             FileNameCase { "singleShot", "Hits_120_s_A.wav", 0.0, 0.0, 0.0, false },
                                             FileNameCase { "noTempo", "Noise.wav", 90.0, 0.0, 90.0, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

//==============================================================================
TEST_F (SampleSource, SettlesForMoreThan200MillisecondsThenRequestsOnce)
{
    RequestCounter counter (*loop->source);
    const auto name = writeWav (engine.folder.get(), "Loops/Bass_120_Am.wav", 4410);
    // Taken before the name is set, so the difference below covers the whole settling time. The
    // unsigned subtraction stays right even if the counter wraps.
    const auto changed = juce::Time::getMillisecondCounter();
    load (name);

    EXPECT_EQ (counter.requests.load(), 1);
    EXPECT_GT (counter.lastRequestTime.load() - changed, static_cast<juce::uint32> (PlayerLimits::settleMilliseconds));
    EXPECT_EQ (totalLength(), 4410);
    // Twice the 200 milliseconds of settling, long enough for a second request to appear if one
    // were pending.
    pumpPendingMessages (400);
    EXPECT_EQ (counter.requests.load(), 1);
}

TEST_F (SampleSource, ChangesWhileRenderingGiveExactlyOneFollowUp)
{
    RequestCounter counter (*loop->source);
    const auto name = writeWav (engine.folder.get(), "Loops/Bass_120_Am.wav", 4410);
    juce::ReferenceCountedObjectPtr<BlockingJob> blocker (new BlockingJob());
    // The rendering has to queue up behind this job, which keeps "rendering" raised for as long as
    // the test wants.
    engine.manager->getPreparationThread().addJob (blocker, true);
    ASSERT_TRUE (blocker->started.wait (5000));

    loop->setParameter ("fileName", name);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.requests.load() == 1; }));
    // Each pause is longer than the settling time, so each change could have led to a request of
    // its own. While the first rendering is out they must only keep "adjusting" raised.
    for (const double relative : { 2.0, 0.5, 1.5 })
    {
        loop->setParameter ("relativeBpm", relative);
        pumpPendingMessages (250);
    }
    EXPECT_TRUE (loop->read ("adjusting"));
    EXPECT_EQ (counter.requests.load(), 1);

    blocker->release.signal();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.requests.load() == 2 && ! loop->read ("rendering") && ! loop->read ("adjusting"); }));
    pumpPendingMessages (400);
    EXPECT_EQ (counter.requests.load(), 2);
    // The follow-up rendered the last setting: 120 BPM at 120 × 1.5.
    EXPECT_EQ (totalLength(), static_cast<int> (std::lround (4410 / 1.5)));
}

// A setting written on the message thread while the chain renders (here in the middle of the
// rendering, which waits for the write): the rendering of the old and the new setting is dropped,
// the loop asks again once the setting has settled and then plays the rendering of the new one.
TEST_F (SampleSource, ASettingWrittenWhileRenderingIsRenderedAnew)
{
    // Declared before the loop that uses it, so it is destroyed after that loop, as are the
    // counter and the event that its callback refers to.
    FakeStretchEngineFactory factory;
    std::atomic<int> processed { 0 };
    juce::WaitableEvent written;
    SampleLoopFixture stretched (engine, &factory);
    // With the master at 120 this asks for a stretch of 0.5, so the rendering has to go through
    // the fake engine.
    stretched.setParameter ("relativeBpm", 2.0);
    factory.onProcess = [&] {
        // The third call holds the rendering until the message thread has written the setting.
        // That does not lock up, because the test thread is pumping messages in the wait below.
        if (++processed == 3)
        {
            juce::MessageManager::callAsync ([&] {
                stretched.source->getRelativeBpmParameter().getValue()->setFromDouble (1.5);
                written.signal();
            });
            EXPECT_TRUE (written.wait (5000));
        }
    };
    RequestCounter counter (*stretched.source);

    stretched.setParameter ("fileName", writeWav (engine.folder.get(), "Loops/Bass_120_Am.wav", 4410));
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        return stretched.source->getPreparedSample() != nullptr && ! stretched.read ("adjusting") && ! stretched.read ("rendering")
               && engine.manager->getPreparationThread().getNumQueuedJobs() == 0;
    }));
    EXPECT_GT (processed.load(), 3) << "the first rendering ended before the write";
    // One request for the setting that was overtaken and one for the new value, with no third.
    EXPECT_EQ (counter.requests.load(), 2);
    EXPECT_FALSE (stretched.read ("loading"));
    // 120 BPM at 120 × 1.5.
    EXPECT_EQ (static_cast<int> (stretched.read ("totalLength")), static_cast<int> (std::lround (4410 / 1.5)));
    // The loop and factory are local and go before the fixture's destructor waits, so the jobs
    // have to be finished here already.
    EXPECT_TRUE (engine.waitUntilIdle());
}

TEST_F (SampleSource, RequestsNothingWhileLoading)
{
    RequestCounter counter (*loop->source);
    loop->setParameter ("loading", true);
    loop->setParameter ("fileName", writeWav (engine.folder.get(), "Bass_120_Am.wav", 4410));
    // Three times the settling time: the change is held back, not lost, and "adjusting" stays
    // raised to show it.
    pumpPendingMessages (600);
    EXPECT_EQ (counter.requests.load(), 0);
    EXPECT_TRUE (loop->read ("adjusting"));

    // Lowering the flag is enough to send the request that was held back; no setting is written
    // again.
    loop->setParameter ("loading", false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return loop->source->getPreparedSample() != nullptr; }));
    EXPECT_EQ (counter.requests.load(), 1);
}

TEST_F (SampleSource, AnEmptyFileNameLowersAdjustingWithoutARequest)
{
    RequestCounter counter (*loop->source);
    // Raised by hand while no file name is set, so there is nothing to render once it has settled.
    loop->source->setAdjusting();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! loop->read ("adjusting"); }));
    EXPECT_EQ (counter.requests.load(), 0);
}

TEST_F (SampleSource, TheSameFileNameWithTheSameSettingsOnlyClearsLoading)
{
    const auto name = writeWav (engine.folder.get(), "Bass_120_Am.wav", 4410);
    load (name);
    RequestCounter counter (*loop->source);
    const auto before = loop->source->getPreparedSample();

    loop->setParameter ("loading", true);
    // Announces the file name without changing it, as if the same name had been set again. The
    // source must recognise that the sample it holds still fits.
    loop->findLoopParameter ("fileName")->notifyListeners (false);
    EXPECT_FALSE (loop->read ("loading"));
    EXPECT_FALSE (loop->read ("adjusting"));
    pumpPendingMessages (400);
    EXPECT_EQ (counter.requests.load(), 0);
    EXPECT_EQ (loop->source->getPreparedSample(), before);
}

//==============================================================================
TEST_F (SampleSource, AnIdleLoopTakesTheNewSampleAtOnce)
{
    load (writeWav (engine.folder.get(), "Bass_120_Am.wav", 4410));
    const auto first = loop->source->getPreparedSample();
    // The loop is not playing and nothing is rendered, so the change of sample below cannot come
    // from a snap.
    load (writeWav (engine.folder.get(), "Keys_120_C.wav", 8820));

    EXPECT_NE (loop->source->getPreparedSample(), first);
    EXPECT_EQ (totalLength(), 8820);
    EXPECT_FALSE (loop->source->getReplaceSampleEvent().isEnabled());
}

TEST_F (SampleSource, APlayingLoopTakesTheNewSampleAtItsNextSnapAtTheSameFraction)
{
    // 0.3 of the sample: the next 1/16 snap is at 0.3125, 200 output samples on.
    playFor (16000, 4800);
    ASSERT_EQ (readPosition(), 4800);
    armWith (32000);
    EXPECT_EQ (totalLength(), 16000);

    // The event fires before the sample at its time: at the start of the block after the 200th.
    loop->render (200);
    EXPECT_EQ (totalLength(), 16000);
    // The block before ended exactly at the snap without playing the sample there. This one starts
    // on it, so the event fires first and then one sample of the new audio is played: 0.3125 ×
    // 32000 + 1 = 10001.
    loop->render (1);
    EXPECT_EQ (totalLength(), 32000);
    EXPECT_EQ (readPosition(), 10001) << "0.3125 of the new sample, and one sample played";
    EXPECT_FALSE (loop->read ("rendering"));

    // The output continues at that place of the new sample's audio once the crossfade is over.
    loop->render (hrbControllableAudio::EventCrossfadeAudioChain::defaultCrossfadeLength);
    const int n = 64;
    loop->render (n);
    const auto& audio = loop->source->getPreparedSample()->getForwardBuffer();
    // The read position after the change plus what was rendered since to get past the crossfade.
    const int from = 10001 + hrbControllableAudio::EventCrossfadeAudioChain::defaultCrossfadeLength;
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ (loop->output.getSample (1, i), audio.getSample (1, from + i)) << i;
}

TEST_F (SampleSource, PlaysReversedWhileReverseDiffersFromTheGlobalReverse)
{
    load (writeWav (engine.folder.get(), "Bass_120_Am.wav", 4410));
    const auto& audio = loop->source->getPreparedSample()->getForwardBuffer();
    auto& source = *loop->source;

    for (const bool reverse : { false, true })
        for (const bool global : { false, true })
        {
            SCOPED_TRACE (juce::String ("reverse ") + (reverse ? "on" : "off") + ", global " + (global ? "on" : "off"));
            source.getParameter ("reverse")->getValue()->setFromBool (reverse);
            source.getParameter ("globalReverse")->getValue()->setFromBool (global);
            // Set anew for each combination, as the block before has moved it on. The source is
            // called directly, so neither the chain's events nor its crossfade touch the audio.
            source.setNextReadPosition (1000);
            juce::AudioBuffer<float> block (2, 64);
            source.getNextAudioBlock ({ &block, 0, 64 });

            // Reversed, the position counts from the end: the last sample is 4409, so position
            // 1000 reads sample 3409 and goes down from there.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ (block.getSample (c, i), audio.getSample (c, reverse != global ? 4409 - 1000 - i : 1000 + i)) << c << ", " << i;
        }
}

TEST_F (SampleSource, HalfWayStaysHalfWay)
{
    // One sample short of 8000, the snap at 8/16. The next single sample reaches the snap, and the
    // one after it fires the event.
    playFor (16000, 7999);
    armWith (6000);
    loop->render (1);
    EXPECT_EQ (totalLength(), 16000);
    loop->render (1);
    EXPECT_EQ (totalLength(), 6000);
    EXPECT_EQ (readPosition(), 3001) << "8000 of 16000 is 3000 of 6000, and one sample played";
}

TEST_F (SampleSource, StoppingWhileArmedReplacesAtOnce)
{
    playFor (16000, 100);
    armWith (6000);
    EXPECT_EQ (totalLength(), 16000);

    auto& event = loop->source->getReplaceSampleEvent();
    // The settings are empty because the source tempo equals the master tempo and nothing needs
    // rendering, so the pending sample goes by the key of the plain file.
    const auto pendingKey = makeSampleCacheKey (engine.folder.getChildFile ("Keys_120_C.wav").getFullPathName(), {});
    EXPECT_EQ (event.describe(), "ReplaceSampleEvent (Priority=3, sample=" + pendingKey + ")");

    // No block is rendered from here on, so it is the change of the flag itself that carries out
    // the replacement.
    loop->playing.set (false);
    EXPECT_EQ (totalLength(), 6000);
    EXPECT_FALSE (event.isEnabled());
    EXPECT_EQ (event.describe(), "ReplaceSampleEvent (Priority=3, sample=0)");
}

/** Writes a stretch factor on the thread that runs it. */
class StretchWritingJob final : public SamplePreparationJob
{
public:
    StretchWritingJob (hrbControllableAPI::Parameter& stretchFactor, double value) : stretch (stretchFactor), newValue (value) {}

    int run (SamplePoolManager&) override
    {
        // Runs on the preparation thread, and that is what sets this write apart from the same
        // write made by the test.
        stretch.getValue()->setFromDouble (newValue);
        return SampleJobResult::done;
    }

    int getWorkAmount() const override { return SampleJobWork::library; }

private:
    hrbControllableAPI::Parameter& stretch;
    const double newValue;
};

TEST_F (SampleSource, StretchWritesOfThePreparationThreadAreNoNewSetting)
{
    auto& stretch = loop->source->getPreRenderChain().getTimeStretchSource().getStretchFactorParameter();
    juce::ReferenceCountedObjectPtr<StretchWritingJob> write (new StretchWritingJob (stretch, 1.5));
    engine.manager->getPreparationThread().addJob (write, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return write->isFinished(); }));
    EXPECT_DOUBLE_EQ (loop->read ("stretchFactor"), 1.5);
    EXPECT_FALSE (loop->read ("adjusting"));

    // The same kind of write from the test's own thread counts as a new setting, so the thread
    // decides and not the value.
    stretch.getValue()->setFromDouble (1.25);
    EXPECT_TRUE (loop->read ("adjusting"));
}

TEST_F (SampleSource, ClearingTheFileNameSilencesAnIdleLoopAtOnceAndAPlayingOneAtItsSnap)
{
    playFor (16000, 100);
    // An empty name also waits for the snap while the loop plays: 100 samples are played already
    // and 900 more lead up to 1000, which is 16000 / 16.
    loop->setParameter ("fileName", "");
    EXPECT_EQ (totalLength(), 16000);
    loop->render (900); // the snap at 1/16 lies 1000 samples in
    EXPECT_EQ (totalLength(), 16000);
    loop->render (1);
    EXPECT_EQ (totalLength(), 0);
    EXPECT_EQ (loop->source->getPreparedSample(), nullptr);
    loop->render (hrbControllableAudio::EventCrossfadeAudioChain::defaultCrossfadeLength);
    loop->render (64);
    EXPECT_EQ (loop->output.getMagnitude (0, 64), 0.0f) << "silent once the old sample's tail has faded";

    // The loop is still playing but has no sample. load does not render, so its wait can end only
    // if such a loop takes the new sample without a snap.
    load (writeWav (engine.folder.get(), "Keys_120_C.wav", 6000));
    loop->playing.set (false);
    loop->setParameter ("fileName", "");
    EXPECT_EQ (totalLength(), 0);
    EXPECT_EQ (loop->source->getPreparedSample(), nullptr);
}

//==============================================================================
/** Where each prepared sample was destroyed. */
struct Destructions
{
    // Static, because the observer is a plain function pointer. It is called on whichever thread
    // destroys a sample, hence the lock around the shared list.
    static void record (const juce::String& key)
    {
        const std::lock_guard<std::mutex> hold (lock());
        threads().emplace_back (key, std::this_thread::get_id());
    }

    static std::mutex& lock()
    {
        static std::mutex instance;
        return instance;
    }

    static std::vector<std::pair<juce::String, std::thread::id>>& threads()
    {
        static std::vector<std::pair<juce::String, std::thread::id>> instance;
        return instance;
    }
};

TEST_F (SampleSource, TenQuickReplacementsAllHappenAndFreeEveryOldSampleOnThePreparationThread)
{
    constexpr int replacements = 10;
    engine.masterBpm.set (120.0);
    loop->playing.set (true);
    auto& thread = engine.manager->getPreparationThread();
    std::thread::id preparationThread;
    {
        // This first job only finds out the id of the preparation thread, to be compared at the
        // end with the threads that destroyed the samples.
        juce::ReferenceCountedObjectPtr<BlockingJob> probe (new BlockingJob());
        thread.addJob (probe, true);
        ASSERT_TRUE (probe->started.wait (5000));
        preparationThread = probe->runner;
        probe->release.signal();
    }

    std::vector<juce::String> keys;
    // Samples are built here and handed to the source directly, so no file is decoded and each
    // replacement comes exactly when the test wants it. keys keeps their order for the checks at
    // the end.
    auto makeSample = [&] (int index) {
        juce::AudioBuffer<float> audio (2, 16000);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.01f * (index + 1), 16000);
        keys.push_back (makeSampleCacheKey ("Loop" + juce::String (index) + ".wav", "settings"));
        return PreparedSample::create (keys.back(), engine.manager.get(), std::move (audio));
    };
    // The loop is playing without a sample, so the first one is taken at once and uses up no
    // replacement.
    loop->source->jobFinished (makeSample (0), 0);
    ASSERT_EQ (totalLength(), 16000);
    auto keyOfCurrent = [&] { return loop->source->getPreparedSample()->getKey(); };

    // Keeps the release jobs from running, so the ones used by the replacements are not handed
    // back until the blocker is let go.
    juce::ReferenceCountedObjectPtr<BlockingJob> blocker (new BlockingJob());
    thread.addJob (blocker, true);
    ASSERT_TRUE (blocker->started.wait (5000));

    PreparedSample::setDestructionObserver (&Destructions::record);
    // The process-wide queue that fired events hand their last reference to is made on first use;
    // the plug-in makes it long before any audio thread runs.
    hrbControllableLib::DeferredReleaseQueue::getInstance();
    std::size_t audioThreadAllocations = 0;
    // The counter lives inside the new thread's function, so starting the thread is not counted.
    // The sum is read by the test only after join.
    auto renderOnAudioThread = [&] (int samples) {
        std::thread audio ([&] {
            const ScopedAllocationCount allocations;
            loop->render (samples);
            audioThreadAllocations += allocations.count();
        });
        audio.join();
    };

    auto& event = loop->source->getReplaceSampleEvent();
    // With 16000 samples a snap comes every 1000, so each call passes exactly one, wherever in the
    // loop it starts.
    auto replace = [&] (int k) {
        loop->source->jobFinished (makeSample (k), 0);
        renderOnAudioThread (1000); // one snap of 1/16
    };

    // While the preparation thread is busy, the release jobs fill up one by one. The audio thread
    // hands them over without the queue's lock: none enters the locked queue before the thread
    // takes it.
    const int queued = thread.getNumQueuedJobs();
    for (int k = 1; k <= PlayerLimits::releaseJobsPerLoop; ++k)
    {
        replace (k);
        EXPECT_FALSE (event.isEnabled()) << "replacement " << k;
        EXPECT_EQ (event.getNumFreeReleaseJobs(), PlayerLimits::releaseJobsPerLoop - k);
    }
    EXPECT_EQ (thread.getNumQueuedJobs(), queued);

    // The next one finds no free job: it keeps the old sample and moves on from snap to snap.
    const int waiting = PlayerLimits::releaseJobsPerLoop + 1;
    // No release job is left to carry the old sample away, and freeing it on the audio thread is
    // not allowed, so the event has to stay armed.
    replace (waiting);
    for (int snap = 0; snap < 3; ++snap)
    {
        ASSERT_TRUE (event.isEnabled());
        EXPECT_EQ (keyOfCurrent(), keys[static_cast<size_t> (waiting - 1)]);
        // The event is put off to another snap each time instead of being dropped or tried again
        // in each block.
        const double before = event.getTime();
        renderOnAudioThread (1000);
        EXPECT_NE (event.getTime(), before) << "moved to a later snap";
    }

    // Once the jobs have run they are free again, and the replacement that was waiting goes
    // through at the next snap.
    blocker->release.signal();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return event.getNumFreeReleaseJobs() == PlayerLimits::releaseJobsPerLoop; }));
    renderOnAudioThread (1000);
    EXPECT_FALSE (event.isEnabled());

    // Waiting for the free jobs first makes sure that each of these replacements succeeds at its
    // first snap.
    for (int k = waiting + 1; k <= replacements; ++k)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return event.getNumFreeReleaseJobs() == PlayerLimits::releaseJobsPerLoop; }));
        replace (k);
        EXPECT_FALSE (event.isEnabled()) << "replacement " << k;
    }

    EXPECT_EQ (loop->source->getPreparedSample()->getKey(), keys.back());
    EXPECT_EQ (audioThreadAllocations, 0u);
    // The last release job runs once the thread takes it from the audio thread's hand-over.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return event.getNumFreeReleaseJobs() == PlayerLimits::releaseJobsPerLoop; }));

    // Removed only after the last release job has run, or the destruction of the last old sample
    // would go unrecorded.
    PreparedSample::setDestructionObserver (nullptr);
    const std::lock_guard<std::mutex> hold (Destructions::lock());
    // Samples 0 to 9 have been replaced and must be gone. Sample 10 is still the one being played
    // and is left out.
    for (int k = 0; k < replacements; ++k)
    {
        SCOPED_TRACE (k);
        const auto key = keys[static_cast<size_t> (k)];
        const auto found = std::find_if (Destructions::threads().begin(), Destructions::threads().end(), [&] (const auto& d) { return d.first == key; });
        ASSERT_NE (found, Destructions::threads().end());
        EXPECT_EQ (found->second, preparationThread);
        // The object is gone from memory, but the file kept under its key is still there.
        EXPECT_TRUE (engine.manager->getCacheFile (key).existsAsFile());
    }
}
} // namespace

//==============================================================================
struct PitchSpeedCase
{
    const char* label;
    int resamplingMode;
    // True if the loop plays the decoded file as it is; otherwise it plays a rendering with a
    // length of its own.
    bool playsTheSourceItself;
    // Source samples read per output sample: 150 / 120 = 1.25 if resampling alone changes the
    // tempo, and 1 if the rendering has done so already.
    double ratio;
};

/** A 120 BPM loop of L samples at master tempo 150 through the real resampler: one pass must last
    0.8 L output samples either way, by resampling alone in Pitch-Speed, by a rendering otherwise. */
class PitchSpeedLoop : public ::testing::TestWithParam<PitchSpeedCase>
{
protected:
    static constexpr int length = 44100;

    // Waits here for the same reason as in SampleSource: the loop and engine are destroyed right
    // after this body.
    ~PitchSpeedLoop() override { EXPECT_TRUE (engine.waitUntilIdle()); }

    int totalLength() { return static_cast<int> (loop->read ("totalLength")); }

    SampleEngineFixture engine;
    std::unique_ptr<SampleLoopFixture> loop { std::make_unique<SampleLoopFixture> (engine, nullptr, true) };
};

TEST_P (PitchSpeedLoop, ChangesTheLengthOnceByTheTempoRatio)
{
    const auto& c = GetParam();
    engine.masterBpm.set (150.0);
    // Chosen before the file name is set, so the first request already knows whether a stretch is
    // needed.
    loop->resampler->getModeParameter().getValue()->setFromInt (c.resamplingMode);
    const auto url = writeWav (engine.folder.get(), "Loops/Bass_120_Am.wav", length);
    loop->setParameter ("fileName", url);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return loop->source->getPreparedSample() != nullptr && ! loop->read ("rendering"); }, 20000));

    const auto sample = loop->source->getPreparedSample();
    // The key with empty settings belongs to the decoded file, so comparing keys tells whether a
    // rendering took its place.
    EXPECT_EQ (sample->getKey() == makeSampleCacheKey (url, {}), c.playsTheSourceItself) << "the decoded sample, unrendered";
    EXPECT_DOUBLE_EQ (loop->read ("stretchFactor"), c.playsTheSourceItself ? 1.0 : 0.8);
    // A rendering has 0.8 × 44100 = 35280 samples. Pitch-Speed keeps all 44100 and reads them 1.25
    // times as fast, which takes 35280 output samples as well; applying both would shorten the
    // loop twice.
    EXPECT_EQ (totalLength(), c.playsTheSourceItself ? length : static_cast<int> (0.8 * length));
    EXPECT_DOUBLE_EQ (loop->resampler->getRatioParameter().getValue()->getAsDouble(), c.ratio);

    // One pass of the loop's timeline, in output samples.
    EXPECT_NEAR (1.0 / loop->timeline->getTimePerSample(), 0.8 * length, 1.0);
    // And the audio: the read position moves on by the ratio per output sample.
    loop->render (4096);
    EXPECT_NEAR (loop->read ("nextReadPosition"), 4096 * c.ratio, 8.0);
}

INSTANTIATE_TEST_SUITE_P (Modes, PitchSpeedLoop,
                          ::testing::Values (PitchSpeedCase { "pitchSpeed", 3, true, 1.25 }, PitchSpeedCase { "looped", 2, false, 1.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });
