// libFuzzer target for the host state blob: each input goes to setStateInformation of one
// processor made once, then one block of 64 samples is rendered with the first slot's note on; the
// block must return and be finite. The home folder, with the library (holding the demo soundbank,
// imported once) below it, is a work folder made once. The render cache folder lies below a
// regular file, so that it can never be made: a loop pre-rendered during a run is not stored, and an
// execution writes nothing to disk.
#include "player/processor/VendrilPluginProcessor.h"
#include "player/settings/VendrilSettings.h"
#include "tools/fuzz/FuzzInputFile.h"
#include "tools/hoststate/DemoLoopState.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace juce
{
// Dispatches one message of the system queue; JUCE's own dispatch loop is built on it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int fuzzBlock = 64;
constexpr int demoNote = 36;

/** Delivers up to maxMessages waiting messages of the message thread, as a host's loop would. */
void dispatchWaitingMessages (int maxMessages)
{
    for (int n = 0; n < maxMessages && juce::dispatchNextMessageOnSystemQueue (true); ++n)
    {
    }
}

/** Drops the log lines of refused blobs and values: most inputs have one, and writing them would
    slow every execution down and fill the run's output. */
class SilentStateLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** What lives for the whole run. */
struct Player
{
    explicit Player (const juce::File& home)
    {
        juce::Logger::setCurrentLogger (&silent);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // JUCE opens display :0 when none is set, and a display that goes away during the run
        // ends the process through Xlib's I/O error handler: a name that no display can have
        // keeps the run headless whatever runs on the machine.
        setenv ("DISPLAY", "none", 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

        // The settings are held for the whole run, so that the processors below share them.
        settings = VendrilSettings::getInstance();
        const auto blocker = home.getChildFile ("not-a-folder");
        blocker.create();
        settings->getRenderCacheDirectoryParameter()->getValue()->setFromString (blocker.getChildFile ("RenderCache").getFullPathName());
        {
            VendrilPluginProcessor author;
            if (const auto error = vendril::tools::putDemoLoopOnFirstSlot (author, home.getChildFile ("demo.vendril"));
                error.isNotEmpty())
            {
                // Without the demo loop the seeds would restore loops without a sample: stop.
                std::fprintf (stderr, "%s\n", error.toRawUTF8());
                std::abort();
            }
        }
        processor = std::make_unique<VendrilPluginProcessor>();
        processor->prepareToPlay (44100.0, fuzzBlock);
        buffer.setSize (processor->getTotalNumOutputChannels(), fuzzBlock);

        // The folder set above reaches the settings file through a message and a save timer:
        // saved now, not during the run.
        dispatchWaitingMessages (1000);
        settings->getPropertiesFile().saveIfNeeded();
    }

    /** Stops the player's threads and ends it while everything it uses still exists. */
    ~Player()
    {
        processor.reset();
        settings.reset();
        gui.reset();
        juce::Logger::setCurrentLogger (nullptr);
    }

    Player (const Player&) = delete;
    Player& operator= (const Player&) = delete;

    SilentStateLogger silent;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    VendrilSettings::Ptr settings;
    std::unique_ptr<VendrilPluginProcessor> processor;
    juce::AudioBuffer<float> buffer;
    std::uint64_t executions = 0;
};

Player* player = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static const fuzzinput::ProcessWorkFolder home ("vendril-state-fuzz-");
    player = new Player (home.folder);

    // libFuzzer ends a run with exit. The player goes first, before the statics it uses (made
    // while it was built, so ended after this handler, which runs in reverse order of
    // registration): its preparation thread may still be rendering a loop with them.
    std::atexit ([] {
        delete player;
        player = nullptr;
    });
    return 0;
}

extern "C" size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize);

// A blob is the magic, the text's length in 4 bytes and the text with a closing zero byte; the
// reader refuses a blob whose length field exceeds the bytes that follow, and reads only up to it.
// A mutation that inserts or removes bytes leaves that field wrong, so nearly all of them would end
// at the header. Seven mutations in eight therefore set the field to what follows the header (less
// the closing zero when there is one); the eighth keeps it, so that damaged headers are tried too.
extern "C" size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    constexpr size_t headerBytes = 8;
    size = LLVMFuzzerMutate (data, size, maxSize);
    if (size >= headerBytes && seed % 8 != 0)
    {
        const auto textBytes = static_cast<juce::uint32> (size - headerBytes - (size > headerBytes && data[size - 1] == 0 ? 1 : 0));
        const auto field = juce::ByteOrder::swapIfBigEndian (textBytes);
        std::memcpy (data + 4, &field, sizeof field);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& p = *player;
    p.processor->setStateInformation (data, static_cast<int> (size));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, demoNote, static_cast<juce::uint8> (127)), 0);
    p.buffer.clear();
    p.processor->processBlock (p.buffer, midi);

    for (int channel = 0; channel < p.buffer.getNumChannels(); ++channel)
        for (int i = 0; i < fuzzBlock; ++i)
            if (! std::isfinite (p.buffer.getSample (channel, i)))
            {
                std::fprintf (stderr, "Sample %d of channel %d is not finite\n", i, channel);
                std::abort();
            }

    // The parameters' asynchronous listeners and the preparation thread's messages are delivered
    // on the message thread: now and then, as a host's message loop would.
    if (++p.executions % 16 == 0)
        dispatchWaitingMessages (64);

    return 0;
}
