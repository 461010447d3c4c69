/*
 * Tests rendering a loop to a WAV file, mostly through a full engine over a real library. The
 * fixture imports a bank of known tones, builds the engine on it and prepares it at a host rate; a
 * test then sets the tempi, loads an entry and exports slot 0. Exports finish through the message
 * loop, so tests start one and pump messages until the completion has stored a result. The written
 * file is read back and its length, rate, bits and sound are compared with the tone's formula.
 * Cases where preparation never ends, no sample is loaded or no rate arrives run the exporter on a
 * fake engine.
 */
#include "player/engine/RenderedLoopExport.h"

#include "library/database/VendrilLibraryDatabase.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/player/engine/EngineFixture.h"
#include "tests/player/support/FakeLoopEngine.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/WavFileMaker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>

namespace
{
using namespace vendril::test;

const juce::String renderBankTitle ("Render Bank");
constexpr int sampleFrames = 6000;

juce::String urlOf (const juce::String& entry)
{
    return "vendril:" + renderBankTitle + "/" + entry;
}

/** The tone of the test's samples at a (fractional) frame. */
double tone (double frame)
{
    // At 44,100 Hz a step of 0.05 radians per frame is about 351 Hz. Being a plain formula, it can
    // also be evaluated between frames, which likenessToTone needs at other rates and speeds.
    return 0.5 * std::sin (0.05 * frame);
}

/** The tone at the given bits per sample, as a soundbank holds it. */
juce::MemoryBlock toneWav (int bits)
{
    // The channel argument is ignored, so both channels are equal and comparing the first one is
    // enough.
    return vendril::tools::makeWavFile (
        sampleFrames, [] (int, int i) { return static_cast<float> (tone (i)); }, 44100.0, 2, bits);
}

/** What a written WAV file holds. */
struct WrittenWav
{
    // Stays −1 when the file cannot be read as WAV, so a comparison with an expected length fails
    // instead of passing by chance.
    juce::int64 frames = -1;
    double rate = 0.0;
    int channels = 0, bits = 0;
    juce::AudioBuffer<float> audio;
};

WrittenWav readWav (const juce::File& file)
{
    WrittenWav wav;
    // The reader takes over the released stream; the final true has JUCE delete the stream as well
    // when no reader can be made.
    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return wav;

    wav.frames = reader->lengthInSamples;
    wav.rate = reader->sampleRate;
    wav.channels = static_cast<int> (reader->numChannels);
    wav.bits = static_cast<int> (reader->bitsPerSample);
    wav.audio.setSize (wav.channels, static_cast<int> (wav.frames));
    reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true);
    return wav;
}

/** An engine over a real library whose soundbank holds tones written by the test: 16 bits
    without a tempo in the name, 24 bits, and 16 bits at 120 BPM. */
class RenderedExport : public EngineFixture
{
protected:
    RenderedExport() : library (std::make_unique<VendrilLibraryDatabase> (libraryFolder.getChildFile ("data")))
    {
        bank.getWriter().addFile ("Loops/Beat.wav", toneWav (16));
        bank.getWriter().addFile ("Loops/Deep.wav", toneWav (24));
        bank.getWriter().addFile ("Loops/Beat_120.wav", toneWav (16));
        EXPECT_EQ (library->addSoundbank (bank.write (libraryFolder.getChildFile ("archives"), "bank.vendril"), progress), "");

        // Replaces the engine of the base class, which was built before the library existed and
        // has none.
        engine = makeLibraryEngine();
        // As a host does before it plays: exports wait for the host's rate.
        engine->getAudioSource()->prepareToPlay (blockSize, 44100.0);
        exportFolder = settings->getExportFolder();
    }

    /** An engine over the library that no host has prepared yet. */
    VendrilEngine::Ptr makeLibraryEngine() const
    {
        RenderCacheSettings cache;
        cache.folder = home.getChildFile ("cache");
        return new VendrilEngine (library.get(), cache);
    }

    ~RenderedExport() override
    {
        // The settings object is shared through getInstance, so the switch is put back for
        // whatever test runs next.
        realtimeStretching().setFromBool (false);
        // The engine was given a bare pointer to the library, so it is released before the library
        // is destroyed.
        engine = nullptr;
        library.reset();
        SQLiteDatabase::setDefaultPath ({});
    }

    hrbControllableAPI::ParameterValue& realtimeStretching() const { return *settings->getEnableMasterRealtimeStretchingParameter()->getValue(); }

    // Acts on the current engine only, so a test that swaps the engine has to set the tempi
    // afterwards. The two values differ only in the test that turns master stretching on.
    void setTempo (double master, double output) const
    {
        engine->getMasterBpmParameter().getValue()->setFromDouble (master);
        engine->getOutputBpmParameter().getValue()->setFromDouble (output);
    }

    /** Loads the entry into slot 0 and waits until the loop has played its rendering in. */
    void load (const juce::String& entry) const
    {
        loopParameter (0, "fileName").getValue()->setFromString (urlOf (entry));
        // A failed ASSERT leaves only this helper, and the calling test carries on. Both
        // conditions are needed: a sample has to be present and its rendering has to be over.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return engine->loopHasSample (0) && ! loopParameter (0, "rendering").getValue()->getAsBool(); }, 20000));
    }

    ExportResult exportSlot0() const
    {
        std::optional<ExportResult> result;
        engine->exportRenderedLoop (
            *engine->getLoop (0), [&result] (const ExportResult& done) { result = done; }, nullptr);
        EXPECT_TRUE (pumpMessagesUntil ([&result] { return result.has_value(); }, 30000));
        // A missing completion becomes a failed result with its own text, so callers can check
        // succeeded() without handling an empty optional.
        return result.value_or (ExportResult { {}, "no completion" });
    }

    // Folders are listed along with files, so anything left behind beside the exported file
    // changes the count.
    juce::Array<juce::File> exportedFiles() const { return exportFolder.findChildFiles (juce::File::findFilesAndDirectories, false); }

    const VendrilSettings::Ptr settings = VendrilSettings::getInstance();
    TemporaryFolder libraryFolder;
    std::unique_ptr<VendrilLibraryDatabase> library;
    std::atomic<double> progress { 0.0 };
    TestSoundbank bank { renderBankTitle };
    juce::File exportFolder;
};

// One export and what should come out of it. expectedShare is taken before the host rate is
// applied: 0.25 to 0.5 of 6000 frames is a share of 0.25, or 1500 frames at 44,100 Hz.
struct LengthCase
{
    const char* what;
    double begin, end;
    int resamplingMode;
    double resamplingRatio;
    double hostRate;
    double expectedShare; // of the sample's frames
    double speed; // sample frames per engine frame; 0 where the slices are replayed
};

// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo (const LengthCase& c, std::ostream* os)
{
    *os << c.what;
}

/** How alike the file's first channel is to the tone read from the begin fraction on at the speed
    (wrapping at the sample's end) and brought to the rate: the normalised correlation, which a
    gain does not change. The first frames, where the loop fades in, do not count. */
double likenessToTone (const juce::AudioBuffer<float>& audio, double begin, double speed, double rate)
{
    double product = 0.0, heard = 0.0, expected = 0.0;
    for (int i = 64; i < audio.getNumSamples(); ++i)
    {
        // Turns a file frame into a sample frame. At 48,000 Hz and speed 1, file frame 100 falls
        // on sample frame 91.875. With begin 0.75 and 44,100 Hz, reading starts at frame 4500 and
        // wraps to 0 after 1500 frames.
        const double e = tone (std::fmod (begin * sampleFrames + i * speed * 44100.0 / rate, sampleFrames));
        const double h = audio.getSample (0, i);
        product += e * h;
        heard += h * h;
        expected += e * e;
    }
    // Silence on either side gives 0, which fails the comparison, rather than a division by zero.
    return heard > 0.0 && expected > 0.0 ? product / std::sqrt (heard * expected) : 0.0;
}

class RenderedExportLength : public RenderedExport, public testing::WithParamInterface<LengthCase>
{
};

TEST_P (RenderedExportLength, CoversTheLoopRangeOnceScaledByTheResamplingAndTheHostRate)
{
    const auto& c = GetParam();
    setTempo (120.0, 120.0);
    // The fixture has already prepared the engine at 44,100 Hz, so only another rate needs a
    // second call.
    if (c.hostRate != 44100.0)
        engine->getAudioSource()->prepareToPlay (blockSize, c.hostRate);

    load ("Loops/Beat.wav");
    // The expected lengths below are shares of 6000 frames, so the loaded loop must have kept the
    // length of the file.
    ASSERT_EQ (loopParameter (0, "totalLength").getValue()->getAsInt(), sampleFrames);
    loopParameter (0, "beginLoopFraction").getValue()->setFromDouble (c.begin);
    loopParameter (0, "endLoopFraction").getValue()->setFromDouble (c.end);
    loopParameter (0, "resamplingMode").getValue()->setFromInt (c.resamplingMode);
    loopParameter (0, "resamplingRatio.xyMode").getValue()->setFromDouble (c.resamplingRatio);

    const auto result = exportSlot0();
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_EQ (result.file, exportFolder.getChildFile ("Beat-mod@120bpm.wav"));

    const auto wav = readWav (result.file);
    // For "host48k" this is 6000 * 48000 / 44100 = 6530.6, rounded to 6531 frames.
    EXPECT_EQ (wav.frames, std::lround (sampleFrames * c.expectedShare * c.hostRate / 44100.0));
    EXPECT_EQ (wav.rate, c.hostRate);
    EXPECT_EQ (wav.channels, 2);
    // Replayed slices no longer follow the tone's phase, so that case is only checked for
    // loudness. The tone itself has an RMS level of about 0.35, well above the limit of 0.1.
    if (c.speed > 0.0)
        EXPECT_GT (likenessToTone (wav.audio, c.begin, c.speed, c.hostRate), 0.99) << "the tone from the begin marker on";
    else
        EXPECT_GT (wav.audio.getRMSLevel (0, 0, wav.audio.getNumSamples()), 0.1f) << "sound, not silence";
    EXPECT_EQ (exportedFiles().size(), 1) << "no temporary file is left";
}

// "wrapped" runs from 0.75 over the end to 0.25, which is half the sample or 3000 frames. At ratio
// 2, mode 0 reads twice as fast and also yields 3000, while mode 2 keeps all 6000. The case names
// become part of the test names.
INSTANTIATE_TEST_SUITE_P (Cases, RenderedExportLength,
                          testing::Values (LengthCase { "whole", 0.0, 1.0, 1, 1.0, 44100.0, 1.0, 1.0 },
                                           LengthCase { "wrapped", 0.75, 0.25, 1, 1.0, 44100.0, 0.5, 1.0 },
                                           LengthCase { "inner", 0.25, 0.5, 1, 1.0, 44100.0, 0.25, 1.0 },
                                           LengthCase { "resampledMode0", 0.0, 1.0, 0, 2.0, 44100.0, 0.5, 2.0 },
                                           LengthCase { "resampledMode2", 0.0, 1.0, 2, 2.0, 44100.0, 1.0, 0.0 },
                                           LengthCase { "host48k", 0.0, 1.0, 1, 1.0, 48000.0, 1.0, 1.0 }),
                          [] (const auto& test) { return std::string (test.param.what); });

TEST_F (RenderedExport, NamesCountUpAndCarryTheOutputTempoAndTheBitsFollowTheSample)
{
    setTempo (97.5, 97.5);
    load ("Loops/Deep.wav");

    // The same loop is exported twice. The second export finds the first file in place and appends
    // 2 after the tempo.
    const std::pair<const char*, int> expected[] = { { "Deep-mod@97.5bpm.wav", 24 }, { "Deep-mod@97.5bpm2.wav", 24 } };
    for (const auto& [name, bits] : expected)
    {
        const auto result = exportSlot0();
        ASSERT_TRUE (result.succeeded()) << result.error;
        EXPECT_EQ (result.file, exportFolder.getChildFile (name));
        EXPECT_EQ (readWav (result.file).bits, bits);
    }

    // Another sample name starts counting afresh, so this file carries no number although two
    // exports already lie in the folder.
    load ("Loops/Beat.wav");
    const auto sixteen = exportSlot0();
    ASSERT_TRUE (sixteen.succeeded()) << sixteen.error;
    EXPECT_EQ (sixteen.file, exportFolder.getChildFile ("Beat-mod@97.5bpm.wav"));
    EXPECT_EQ (readWav (sixteen.file).bits, 16);
}

TEST_F (RenderedExport, RendersAtTheOutputTempoAndLeavesTheEngineAsItWas)
{
    // With master stretching the loops render at the master tempo and the output is stretched.
    realtimeStretching().setFromBool (true);
    // The master tempo equals the 120 in the entry's name, so the loop keeps its 6000 frames. The
    // output at 60 is half as fast and should make the file about 12000 frames long.
    setTempo (120.0, 60.0);
    load ("Loops/Beat_120.wav");
    ASSERT_EQ (loopParameter (0, "totalLength").getValue()->getAsInt(), sampleFrames);
    ASSERT_EQ (engine->getMasterBpmParameter().getValue()->getAsDouble(), 120.0);

    // States of all slots are captured, not only the exported one, so a change made to a
    // neighbouring loop is noticed too.
    juce::StringArray before;
    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        before.add (captureStateAsXml (engine->getLoopControllable (slot))->toString());

    // JUCE delivers timer callbacks through the message loop, so the count rises only while
    // messages are being handled.
    struct Ticker final : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } ticker;
    ticker.startTimer (10);

    std::optional<ExportResult> result;
    int ticksAtCompletion = -1;
    engine->exportRenderedLoop (
        *engine->getLoop (0),
        [&] (const ExportResult& done) {
            result = done;
            // Read inside the completion, so ticks that arrive afterwards do not count.
            ticksAtCompletion = ticker.ticks;
        },
        nullptr);
    EXPECT_EQ (ticker.ticks, 0) << "the call returns at once";
    ASSERT_TRUE (pumpMessagesUntil ([&result] { return result.has_value(); }, 30000));
    ASSERT_TRUE (result->succeeded()) << result->error;
    EXPECT_GE (ticksAtCompletion, 5) << "the message loop ran while the copy was prepared";

    EXPECT_EQ (result->file, exportFolder.getChildFile ("Beat_120-mod@60bpm.wav"));
    // The stretched length is held to within 60 frames of 12000, not to the exact frame.
    EXPECT_NEAR (static_cast<double> (readWav (result->file).frames), 2.0 * sampleFrames, 0.01 * sampleFrames) << "stretched to half the tempo";

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        EXPECT_EQ (captureStateAsXml (engine->getLoopControllable (slot))->toString(), before[slot]) << slot;
    EXPECT_EQ (engine->getMasterBpmParameter().getValue()->getAsDouble(), 120.0);
    EXPECT_EQ (loopParameter (0, "totalLength").getValue()->getAsInt(), sampleFrames);
}

TEST_F (RenderedExport, AnExportFolderThatCannotBeWrittenGivesTheTargetAndTheReason)
{
    setTempo (120.0, 120.0);
    load ("Loops/Beat.wav");

    // A file where the folder should be: no file can be made inside it, even by root.
    const auto blocked = home.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    // Changed after the fixture read its own folder, so the export has to use the setting as it
    // stands when it is asked.
    settings->getPropertiesFile().setValue ("exportFolder", blocked.getFullPathName());

    const auto result = exportSlot0();
    EXPECT_FALSE (result.succeeded());
    // A failed export names the target only in its error text; the file in the result stays empty.
    EXPECT_EQ (result.file, juce::File());
    const auto target = blocked.getChildFile ("Beat-mod@120bpm.wav").getFullPathName();
    EXPECT_TRUE (result.error.startsWith ("Could not write " + target + ": ")) << result.error;
    EXPECT_GT (result.error.length(), ("Could not write " + target + ": ").length()) << "a reason follows";
    EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
}

// A key exported while the host has not prepared the plug-in yet: the file is written once the
// host prepares, at the host's rate, not at the engine's own 44,100 Hz.
TEST_F (RenderedExport, AnExportBeforeTheHostPreparesIsWrittenAtTheRateItThenPrepares)
{
    // This engine has never been prepared, unlike the one the constructor set up and this line
    // replaces.
    engine = makeLibraryEngine();
    setTempo (120.0, 120.0);
    load ("Loops/Beat.wav");

    std::optional<ExportResult> result;
    engine->exportRenderedLoop (
        *engine->getLoop (0), [&result] (const ExportResult& done) { result = done; }, nullptr);
    // Long enough for the copy to be prepared (about 1 s here): only the rate is missing then.
    EXPECT_FALSE (pumpMessagesUntil ([&result] { return result.has_value(); }, 2000)) << "nothing is written while the rate is unknown";
    EXPECT_TRUE (exportedFiles().isEmpty());

    // Completes the export that is already waiting; it is not started again. A rate other than
    // 44,100 Hz shows in the file whose rate was used.
    engine->getAudioSource()->prepareToPlay (blockSize, 48000.0);
    ASSERT_TRUE (pumpMessagesUntil ([&result] { return result.has_value(); }, 30000));
    ASSERT_TRUE (result->succeeded()) << result->error;
    const auto wav = readWav (result->file);
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.frames, std::lround (sampleFrames * 48000.0 / 44100.0));
    EXPECT_GT (likenessToTone (wav.audio, 0.0, 1.0, 48000.0), 0.99);
}

TEST_F (RenderedExport, AnEngineDestroyedDuringAnExportCallsNoCompletionAndLeavesNoFile)
{
    setTempo (120.0, 120.0);
    load ("Loops/Beat.wav");

    bool called = false;
    engine->exportRenderedLoop (
        *engine->getLoop (0), [&called] (const ExportResult&) { called = true; }, nullptr);
    // No messages have been pumped since the export started. Pumping them after the engine is
    // released gives a completion still in the queue its chance to arrive and be noticed.
    engine = nullptr;
    pumpPendingMessages (500);
    EXPECT_FALSE (called);
    EXPECT_TRUE (exportedFiles().isEmpty());
}

/** A sample manager whose preparation thread has stopped: requests are queued and never answered. */
struct SilentSampleManager final : VendrilSampleManager
{
    explicit SilentSampleManager (RenderCacheSettings settings) : VendrilSampleManager (nullptr, std::move (settings)) { stopThreads(); }
};

struct UnpreparedCase
{
    const char* what;
    bool withSample;
    /** Asked to stop at once: the export would otherwise wait a minute. */
    bool stopped;
    const char* error;
    /** The copy is prepared by a working sample manager, but no host has given a rate. */
    bool preparedWithoutRate = false;
};

class UnpreparedExport : public testing::TestWithParam<UnpreparedCase>
{
};

TEST_P (UnpreparedExport, EndsWithAnErrorAndWritesNothing)
{
    ScopedHome home;
    FakeLoopEngine fake;
    RenderCacheSettings cache;
    // The manager is exchanged before the loop is made and given its file name, so the request for
    // the sample goes to the one that never answers. Only the case without a rate keeps the fake
    // engine's own manager.
    cache.folder = fake.folder.getChildFile ("silent");
    if (! GetParam().preparedWithoutRate)
        fake.manager = std::make_unique<SilentSampleManager> (cache);

    const auto sample = fake.folder.getChildFile ("Tone.wav");
    // Both calls build the same bytes, and both temporaries last until the statement ends, so the
    // pointer stays valid during the write.
    ASSERT_TRUE (sample.replaceWithData (toneWav (16).getData(), toneWav (16).getSize()));

    VendrilLoop::Ptr loop = new VendrilLoop (fake, VendrilLoop::engineMemorySize);
    if (GetParam().withSample)
        loop->getControllable()->getParameter ("fileName")->getValue()->setFromString (sample.getFullPathName());

    TemporaryFolder folder;
    RenderedExportSetup setup;
    setup.folder = folder.get();
    // The stopped case keeps the full limit, far above the 10 seconds waited below, so only the
    // stop request can end it in time. The case without a rate gets 1000 ms so that the copy can
    // be prepared first; the others merely have to run out.
    setup.prepareMilliseconds = GetParam().stopped ? PlayerLimits::exportPrepareMilliseconds : GetParam().preparedWithoutRate ? 1000
                                                                                                                              : 300;
    if (GetParam().preparedWithoutRate)
        setup.hostRate = [] { return 0.0; };

    std::optional<ExportResult> result;
    {
        // The exporter is destroyed at the end of this block, so the folder is examined only after
        // it has gone.
        LoopExporter exporter;
        const bool stopped = GetParam().stopped;
        exporter.start (
            std::make_unique<RenderedLoopExport> (fake, *loop, setup), [&result] (const ExportResult& done) { result = done; },
            [stopped] { return stopped; });
        ASSERT_TRUE (pumpMessagesUntil ([&result] { return result.has_value(); }, 10000));
    }

    EXPECT_EQ (result->error, GetParam().error);
    EXPECT_TRUE (folder.get().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

// The first three cases leave out the last field, which then stays false. "noHostRate" sets it and
// expects the message about the rate rather than the general timeout.
INSTANTIATE_TEST_SUITE_P (Cases, UnpreparedExport,
                          testing::Values (UnpreparedCase { "neverAnswered", true, false, RenderedLoopExport::timeoutMessage },
                                           UnpreparedCase { "noSample", false, false, RenderedLoopExport::noSampleMessage },
                                           UnpreparedCase { "stoppedWhileWaiting", true, true, RenderedLoopExport::cancelledMessage },
                                           UnpreparedCase { "noHostRate", true, false, RenderedLoopExport::noHostRateMessage, true }),
                          [] (const auto& test) { return std::string (test.param.what); });

TEST (RenderedExportFrames, FollowTheRangeTheLengthChangingModesAndTheRate)
{
    struct Row
    {
        int length;
        double begin, end;
        int mode;
        double ratio, rate;
        int frames;
    };
    // Equal markers at 0.5 mean the whole loop, not an empty one. Modes 0 and 3 divide the length
    // by the ratio (44100 / 0.5 = 88200), and mode 2 ignores it. The last row shows that rounding
    // happens once, at the end: 333.3 * 96000 / 44100 = 725.55 gives 726, while rounding to 333
    // frames first would give 725.
    const Row rows[] = {
        { 44100, 0.0, 1.0, 1, 1.0, 44100.0, 44100 },
        { 44100, 0.75, 0.25, 1, 1.0, 44100.0, 22050 },
        { 44100, 0.5, 0.5, 1, 1.0, 44100.0, 44100 },
        { 44100, 0.0, 1.0, 0, 2.0, 44100.0, 22050 },
        { 44100, 0.0, 1.0, 3, 0.5, 44100.0, 88200 },
        { 44100, 0.0, 1.0, 2, 2.0, 44100.0, 44100 },
        { 44100, 0.0, 1.0, 1, 1.0, 48000.0, 48000 },
        { 1000, 0.0, 0.3333, 1, 1.0, 96000.0, 726 },
    };

    for (const auto& r : rows)
        EXPECT_EQ (RenderedLoopExport::countFrames (r.length, r.begin, r.end, r.mode, r.ratio, r.rate), r.frames)
            << r.length << " " << r.begin << "→" << r.end << " mode " << r.mode << " ratio " << r.ratio << " at " << r.rate;
}
} // namespace
