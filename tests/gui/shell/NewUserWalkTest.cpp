#include "gui/shell/setup/SetupDialogComponent.h"
#include "gui/shell/setup/SoundbankTableModel.h"
#include "gui/shell/setup/SoundbanksConfigComponent.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tools/soundbank/DemoSoundbank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace
{
using namespace vendril::test;

/** Points an environment variable at a value while it lives. Made before any thread starts. */
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedVariable)
};

/** A host's audio thread: renders the processor's blocks of 512 frames at the pace of a 44.1 kHz
    device and records the main output and the prelisten bus into buffers made beforehand (so the
    thread allocates nothing). The message thread reads what is recorded up to the frame count it
    publishes. */
class PacedAudioThread
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr int seconds = 120;

    PacedAudioThread (juce::AudioProcessor& processorToRun, int prelistenBus)
        : processor (processorToRun), prelistenChannel (2 * prelistenBus), recorded (4, juce::roundToInt (sampleRate * seconds))
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~PacedAudioThread()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    /** Waits, letting the message thread run, until the last 2048 frames of both channels of the
        main output (or the prelisten bus) sound (RMS above -60 dBFS) or are silent (below
        -90 dBFS); whether they did within the time. */
    bool waitFor (bool prelisten, bool loud, int milliseconds = 10000) const
    {
        return pumpMessagesUntil ([&] { return isLevel (prelisten, loud); }, milliseconds);
    }

    /** Writes the main output recorded so far as a 24-bit WAV file. */
    void writeMainOutput (const juce::File& file) const
    {
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), sampleRate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        const float* const channels[] = { recorded.getReadPointer (0), recorded.getReadPointer (1) };
        writer->writeFromFloatArrays (channels, 2, frames.load (std::memory_order_acquire));
    }

private:
    bool isLevel (bool prelisten, bool loud) const
    {
        constexpr int span = 4 * blockSize;
        const int end = frames.load (std::memory_order_acquire);
        if (end < span)
            return false;
        for (int channel = prelisten ? 2 : 0, last = channel + 2; channel < last; ++channel)
        {
            const auto decibels = juce::Decibels::gainToDecibels (recorded.getRMSLevel (channel, end - span, span), -200.0f);
            if (loud ? decibels <= -60.0f : decibels >= -90.0f)
                return false;
        }
        return true;
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::microseconds (juce::roundToInt (1.0e6 * blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();
        for (int at = 0; running && at + blockSize <= recorded.getNumSamples(); at += blockSize)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
            {
                recorded.copyFrom (channel, at, buffer, channel, 0, blockSize);
                recorded.copyFrom (2 + channel, at, buffer, prelistenChannel + channel, 0, blockSize);
            }
            frames.store (at + blockSize, std::memory_order_release);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    const int prelistenChannel;
    juce::AudioBuffer<float> recorded;
    std::atomic<int> frames { 0 };
    std::atomic<bool> running { true };
    std::thread thread;
};

/** A new user's first session, in the product's own windows: a fresh home, configuration, data and
    Documents folder, the demo soundbank where the product finds it, real window events and a
    paced audio thread. Each step leaves a screenshot in gui/screenshots/new-user/. */
class NewUserWalk : public ::testing::Test
{
protected:
    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    BrowserScreen& browser() const { return product->getMainComponent().getBrowserScreen(); }
    BrowserFolderContainer& columns() const { return browser().getListArea().getFolderContainer(); }
    AbstractKey& key (int slot) const { return *product->getMainComponent().getKeyAssignmentArea().getKeyboard().getKey (slot); }
    hrbControllableAPI::ParameterValue& value (const juce::String& name) const
    {
        return *product->getProcessor().getEngine().getDispatcher().getParameter (name)->getValue();
    }

    static juce::File walkScreenshotFolder() { return screenshotFolder().getChildFile ("new-user"); }

    static void keep (juce::Component& window, const juce::String& step)
    {
        walkScreenshotFolder().createDirectory();
        keepScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "new-user/" + step);
    }

    void screenshot (const juce::String& step) const { keep (*product->getEditor(), step); }

    /** The names (or URLs) of the rows of a column, nothing when it is not open. */
    juce::StringArray rowsOf (int column, bool urls = false) const
    {
        juce::StringArray rows;
        if (auto* list = columns().getList (column))
            for (int row = 0; row < list->getItemModel().getNumRows(); ++row)
            {
                const auto item = list->getItemModel().getItem (row);
                rows.add (urls ? item->getUrl() : item->getName());
            }
        return rows;
    }

    /** A point in the row's text, or on its play icon, in the column's list. */
    juce::Point<int> rowPoint (int column, int row, bool playIcon = false) const
    {
        const auto bounds = columns().getList (column)->getRowPosition (row, true);
        const auto height = (float) bounds.getHeight();
        return playIcon ? bounds.getPosition() + juce::Point<int> (bounds.getWidth() - juce::roundToInt (0.6f * height), juce::roundToInt (height / 2.0f))
                        : bounds.getCentre().withX (10);
    }

    void clickRow (int column, const juce::String& name, bool playIcon = false)
    {
        const int row = rowsOf (column).indexOf (name);
        ASSERT_GE (row, 0) << name << " is not in column " << column << ": " << rowsOf (column).joinIntoString (",");
        auto& list = *columns().getList (column);
        const auto at = rowPoint (column, row, playIcon);
        ASSERT_TRUE (clickWhenUncovered (list, at)) << name << ": column " << column << " stays covered";
        pumpPendingMessages (250);
    }

    /** Waits for the filter task's window to come and go. */
    static void waitForFilters()
    {
        pumpMessagesUntil ([] { return findAlertWindow ("Applying Filters...") != nullptr; }, 3000);
        pumpMessagesUntil ([] { return findAlertWindow ("Applying Filters...") == nullptr; });
        pumpPendingMessages (100);
    }

    /** Drags from a point of one component to the centre of another in steps, through the window. */
    void dragOnto (juce::Component& from, juce::Point<int> start, juce::Component& target)
    {
        auto* peer = from.getPeer();
        auto& window = peer->getComponent();
        const auto a = window.getLocalPoint (&from, start).toFloat();
        const auto b = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
        auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (mouse, a, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (mouse, a, pressed, 1.0f, 0.0f, ++time);
        for (int step = 1; step <= 12; ++step)
        {
            peer->handleMouseEvent (mouse, a + (b - a) * ((float) step / 12.0f), pressed, 1.0f, 0.0f, time += 20);
            pumpPendingMessages (10);
        }
        peer->handleMouseEvent (mouse, b, {}, 0.0f, 0.0f, ++time);
        pumpPendingMessages (50);
    }

    void sendMouse (juce::Component& component, juce::Point<int> at, bool down)
    {
        auto* peer = component.getPeer();
        const juce::ModifierKeys held (down ? juce::ModifierKeys::leftButtonModifier : 0);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->getComponent().getLocalPoint (&component, at).toFloat(), held,
                                down ? 1.0f : 0.0f, 0.0f, juce::Time::currentTimeMillis());
    }

    ScopedHome home;
    ScopedVariable config { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName() };
    ScopedVariable data { "XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName() };
    std::unique_ptr<InProcessProduct> product;
};

TEST_F (NewUserWalk, FromTheFirstStartToAPlayingKey)
{
    const auto demoArchive = home.getChildFile ("bin/Vendril 2 Demo.vendril");
    ASSERT_TRUE (demoArchive.getParentDirectory().createDirectory());
    ASSERT_TRUE (vendril::tools::writeDemoSoundbank (demoArchive));
    product = std::make_unique<InProcessProduct>();
    instance().setDemoSoundbankLocator ([demoArchive] { return demoArchive; });
    const int prelistenBus = VendrilSettings::getInstance()->getPrelistenOutputBusParameter()->getValue()->getAsInt();
    PacedAudioThread audio (product->getProcessor(), prelistenBus);
    // The X pointer waits in a corner away from the window, whose events come from the test alone.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 1599.0f, 999.0f });
    product->openEditor();

    // 1. The demo is installed and fills the first keys; "No" (Escape) to the introduction opens
    //    the setup window on its soundbank page, which lists the demo; Escape closes it.
    ASSERT_TRUE (pumpMessagesUntil ([] { return findAlertWindow ("First startup") != nullptr; }, 60000)) << "step 1: no \"First startup\"";
    findAlertWindow ("First startup")->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([] { return findDialogWindow ("Setup") != nullptr; })) << "step 1: no setup window";
    auto* setupWindow = findDialogWindow ("Setup");
    auto* setup = findDescendant<SetupDialogComponent> (*setupWindow);
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getTabs().getCurrentTabName(), "Soundbanks");
    auto& table = setup->getSoundbankPage().getTable();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return table.getNumRows() == 1; })) << "step 1: the soundbank page lists " << table.getNumRows() << " soundbanks, not the demo of " << demoArchive.getFullPathName();
    EXPECT_EQ (SoundbankTableModel::getCellText (*library().getSoundbank (0), SoundbankTableModel::nameColumn), "Vendril 2 Demo");
    keep (*setupWindow, "1-setup");
    setupWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([] { return findDialogWindow ("Setup") == nullptr; })) << "step 1: Escape leaves the setup window open";

    auto demo = library().getSoundbankByTitle ("Vendril 2 Demo");
    ASSERT_NE (demo, nullptr) << "step 1: the demo soundbank is not installed";
    const auto samples = demo->collectSamples();
    ASSERT_GE (samples.size(), 10);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ (value ("loop" + juce::String (slot) + ".fileName").getAsString(), samples[slot]->getUrl()) << "step 1: key " << slot;
    EXPECT_DOUBLE_EQ (instance().getEngine().getMasterBpmParameter().getValue()->getAsDouble(), 120.0);
    screenshot ("1-started");

    // 2. A 40 px swipe on the loop view screen, in its margin above the circle (whose drags move
    //    the loop's markers), shows the browser, which lists the demo.
    auto& loopView = product->getMainComponent().getSpoolviewScreen();
    const juce::Point<int> start (20, 5);
    dragAlongThroughPeer (loopView, { start, start.translated (10, 0), start.translated (20, 0), start.translated (30, 0), start.translated (40, 0) });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return product->getMainComponent().isBrowserScreenShown(); })) << "step 2: the swipe does not show the browser";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rowsOf (0) == juce::StringArray ("Vendril 2 Demo"); }))
        << "step 2: the browser lists " << rowsOf (0).joinIntoString (",");
    pumpPendingMessages (300);
    screenshot ("2-browser");

    // 3. "BPM" lists the tempo groups; "120 - 130" narrows the folders and "Loops" to the one loop
    //    of that tempo.
    auto& bpm = browser().getFilterArea().getButton ("BPM");
    clickThroughPeer (bpm, bpm.getLocalBounds().getCentre());
    waitForFilters();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rowsOf (0).contains ("120 - 130"); })) << "step 3: the first column lists " << rowsOf (0).joinIntoString (",");
    EXPECT_TRUE (bpm.getToggleState());
    clickRow (0, "120 - 130");
    EXPECT_EQ (rowsOf (1), juce::StringArray ({ "Kit 120 A minor", "Loops" })) << "step 3: " << rowsOf (1).joinIntoString (",");
    clickRow (1, "Loops");
    const juce::String loopUrl = "vendril:Vendril 2 Demo/Loops/02syn128_C_1.wav";
    ASSERT_EQ (rowsOf (2, true), juce::StringArray (loopUrl)) << "step 3: " << rowsOf (2, true).joinIntoString (",");
    screenshot ("3-bpm");

    // 4. The loop selected, its play icon starts the prelisten, which sounds; a second click on
    //    the icon stops it.
    ASSERT_TRUE (audio.waitFor (true, false)) << "step 4: the prelisten bus sounds before the click";
    clickRow (2, rowsOf (2)[0]);
    clickRow (2, rowsOf (2)[0], true);
    EXPECT_TRUE (browser().getPrelistenArea().isPlaying()) << "step 4";
    EXPECT_TRUE (audio.waitFor (true, true)) << "step 4: the prelisten stays silent";
    screenshot ("4-prelisten");
    clickRow (2, rowsOf (2)[0], true);
    ASSERT_TRUE (audio.waitFor (true, false)) << "step 4: the prelisten goes on";

    // 5. The loop dragged onto the empty key 12 loads there.
    ASSERT_EQ (value ("loop12.fileName").getAsString(), "");
    dragOnto (*columns().getList (2), rowPoint (2, 0), key (12));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return value ("loop12.fileName").getAsString().isNotEmpty(); })) << "step 5: key 12 took no drop";
    EXPECT_EQ (value ("loop12.fileName").getAsString(), loopUrl);
    EXPECT_EQ (instance().getUndoManager().getUndoDescription(), "Load Sample '02syn128_C_1'");
    EXPECT_EQ (value ("editLoopIndex").getAsInt(), 12);
    screenshot ("5-dropped");

    // 6. Once prepared, key 12 sounds on the main output while the mouse holds it, and falls
    //    silent after the release.
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return value ("loop12.totalLength").getAsInt() > 0 && ! value ("loop12.loading").getAsBool() && ! value ("loop12.rendering").getAsBool(); },
        30000))
        << "step 6: key 12's loop is not prepared";
    ASSERT_TRUE (audio.waitFor (false, false)) << "step 6: the main output sounds before the press";
    const auto keyCentre = key (12).getLocalBounds().getCentre();
    sendMouse (key (12), keyCentre, false);
    sendMouse (key (12), keyCentre, true);
    EXPECT_TRUE (audio.waitFor (false, true)) << "step 6: key 12 stays silent";
    EXPECT_TRUE (value ("loop12.playing").getAsBool()) << "step 6";
    screenshot ("6-playing");
    sendMouse (key (12), keyCentre, false);
    EXPECT_TRUE (audio.waitFor (false, false)) << "step 6: key 12 goes on after the release";
    EXPECT_FALSE (value ("loop12.playing").getAsBool()) << "step 6";

    const auto wav = walkScreenshotFolder().getChildFile ("main-output.wav");
    audio.writeMainOutput (wav);
    EXPECT_GT (wav.getSize(), 44) << "the rendered output is saved";
}
} // namespace
