#include "gui/keys/TwinKeyboardComponent.h"

#include "gui/look/dialogs/JuceDialogService.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/KeyLoading.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** JUCE's windows, with the files to reveal kept rather than shown, and every task's work watched:
    whether it returned by itself, and what its completion got ("<title>: <error>"). */
class RecordingDialogs final : public JuceDialogService
{
public:
    void revealFile (const juce::File& file) override { revealed.add (file); }

    void runTask (ProgressTask task) override
    {
        task.work = [work = std::move (task.work), returned = exportsReturned, title = task.title] (ProgressTaskControl& control) {
            const auto error = work (control);
            if (title == "Exporting Loops")
                ++*returned;
            return error;
        };
        task.onComplete = [done = std::move (task.onComplete), title = task.title, this] (const juce::String& error) {
            completions.add (title + ": " + error);
            if (done != nullptr)
                done (error);
        };
        JuceDialogService::runTask (std::move (task));
    }

    juce::Array<juce::File> revealed;
    juce::StringArray completions;
    /** Exports whose work returned by itself. */
    const std::shared_ptr<std::atomic<int>> exportsReturned = std::make_shared<std::atomic<int>> (0);

    /** The completions of exports. */
    juce::StringArray exportCompletions() const
    {
        juce::StringArray found;
        for (const auto& completion : completions)
            if (completion.startsWith ("Exporting Loops: "))
                found.add (completion);
        return found;
    }
};

/** The product with its editor on screen and JUCE's own windows, past its first start, over a
    library with the soundbank "Alpha" (four loops); keys 2, 4, 5, 7 and 9 of its keyboard hold
    samples (their "totalLength" is all the keys look at). */
class KeyMenuOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> ([] { return std::make_unique<RecordingDialogs>(); });
        auto& instance = product->getProcessor().getPlayerInstance();
        instance.setDemoSoundbankLocator ([] { return juce::File(); });
        VendrilSettings::getInstance()->getPropertiesFile().setValue (VendrilPlayerInstance::firstStartKey, true);
        for (const auto* url : loopUrls)
            alpha.addWav (juce::String (url).fromFirstOccurrenceOf ("Alpha/", false, false));
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (instance.getLibraryDatabase().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        keyboard = &product->getMainComponent().getKeyAssignmentArea().getKeyboard();
        editor = &product->openEditor();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return instance.haveFirstStartActionsRun() && ! instance.getLibraryDatabase().isUpdatingTables(); }));
        for (const int slot : { 2, 4, 5, 7, 9 })
            value (slot, "totalLength").setFromInt (1000);
        pumpPendingMessages();
    }

    void TearDown() override
    {
        // The pointer goes back for the tests that follow on the same display.
        juce::Desktop::setMousePosition (pointerAtStart);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPendingMessages();
        product.reset();
    }

    /** The command as a key menu invokes it: with the keyboard as the first target. */
    bool invoke (juce::CommandID command) const
    {
        auto& commands = product->getProcessor().getPlayerInstance().getCommandManager();
        commands.setFirstCommandTarget (keyboard);
        return commands.invokeDirectly (command, false);
    }

    RecordingDialogs& dialogs() const { return dynamic_cast<RecordingDialogs&> (product->getGui().getDialogService()); }

    /** Puts the loops on the keys, one each in order, waits until they are prepared and selects
        them. */
    void load (const std::vector<int>& slots)
    {
        ASSERT_TRUE (loadKeys (product->getProcessor().getPlayerInstance().getEngine(), slots, juce::StringArray (loopUrls, juce::numElementsInArray (loopUrls))));
        keyboard->selectSingleKey (-1);
        for (const int slot : slots)
            keyboard->addToSelection (slot);
    }

    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *product->getProcessor().getPlayerInstance().getEngine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }

    /** A press and a release of the right button on the key's centre, through the window. */
    void rightClick (int slot)
    {
        auto& key = *keyboard->getKey (slot);
        auto* peer = editor->getPeer();
        const auto at = peer->getComponent().getLocalPoint (&key, key.getLocalBounds().getCentre()).toFloat();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        // The menu opens where the pointer is.
        juce::Desktop::setMousePosition (key.getScreenBounds().getCentre());
        peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time += 10);
        peer->handleMouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, time += 10);
        peer->handleMouseEvent (source, at, {}, 0.0f, 0.0f, time += 10);
        // Then the pointer leaves for the editor's far corner, away from the menus, which would
        // take it for a choice of the item under it.
        const auto away = editor->getLocalBounds().getTopRight().translated (-5, 5);
        juce::Desktop::setMousePosition (editor->localPointToGlobal (away));
        peer->handleMouseEvent (source, away.toFloat(), {}, 0.0f, 0.0f, time += 10);
        pumpPendingMessages (100);
    }

    /** The windows on the desktop other than the editor: the menu and its open sub-menus. */
    std::vector<juce::Component*> menuWindows() const
    {
        std::vector<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != editor && window->isShowing())
                windows.push_back (window);
        return windows;
    }

    /** Keys typed into the newest menu window. */
    void type (std::initializer_list<int> keyCodes)
    {
        for (const int keyCode : keyCodes)
        {
            const auto windows = menuWindows();
            ASSERT_FALSE (windows.empty());
            windows.back()->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
            pumpPendingMessages (30);
        }
    }

    /** The colour in the middle of the key's status bar (raised on a selected key) as the window
        shows it. */
    juce::Colour statusBarColour (int slot) const
    {
        auto& key = *keyboard->getKey (slot);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        const float h = static_cast<float> (key.getHeight());
        const bool white = key.isWhiteKey();
        const float raised = keyboard->isKeySelected (slot) ? (white ? 2.0f : 3.0f) : 0.0f;
        const auto middle = editor->getLocalPoint (&key, juce::Point<int> (key.getWidth() / 2, static_cast<int> ((white ? 0.915f : 0.865f) * h - raised)));
        return image.getPixelAt (middle.x, middle.y);
    }

    /** The editor and the menu windows over it, as the screen shows them. */
    juce::Image screen() const
    {
        auto area = editor->getScreenBounds();
        for (auto* window : menuWindows())
            area = area.getUnion (window->getScreenBounds());
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.drawImageAt (editor->createComponentSnapshot (editor->getLocalBounds()), editor->getScreenX() - area.getX(),
                       editor->getScreenY() - area.getY());
        for (auto* window : menuWindows())
            g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds()), window->getScreenX() - area.getX(),
                           window->getScreenY() - area.getY());
        return image;
    }

    static constexpr const char* loopUrls[] = { "vendril:Alpha/Loops/01syn120_C_1.wav", "vendril:Alpha/Loops/02bse120_a_1.wav",
                                                "vendril:Alpha/Loops/03drm120_a_1.wav", "vendril:Alpha/Loops/04gtr120_a_1.wav" };

    const juce::Point<int> pointerAtStart = juce::Desktop::getMousePosition();
    ScopedHome home;
    TestSoundbank alpha { "Alpha" };
    std::unique_ptr<InProcessProduct> product;
    TwinKeyboardComponent* keyboard = nullptr;
    VendrilPluginEditor* editor = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (KeyMenuOnScreen, ARightClickOpensTheMenuWhoseColourTagGoesToTheSelectedKeys)
{
    rightClick (3);
    EXPECT_TRUE (menuWindows().empty()) << "an empty key has no menu";

    keyboard->selectSingleKey (4);
    keyboard->addToSelection (7);
    rightClick (7);
    ASSERT_EQ (menuWindows().size(), 1u);
    EXPECT_EQ (keyboard->getSelectedKeys(), juce::Array<int> ({ 4, 7 })) << "a selected key keeps the selection";

    // "Color Tag..." is the third sub-menu, "Red" its fourth item.
    type ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey });
    ASSERT_EQ (menuWindows().size(), 2u) << "the sub-menu is open";
    type ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return menuWindows().empty(); }));
    for (const int slot : { 4, 7 })
    {
        EXPECT_EQ (value (slot, "colourCode").getAsString(), "ffff0000") << slot;
        EXPECT_EQ (statusBarColour (slot), juce::Colour (0xffff0000)) << slot;
    }
    EXPECT_NE (value (9, "colourCode").getAsString(), "ffff0000");
    EXPECT_NE (statusBarColour (9), juce::Colour (0xffff0000));
}

TEST_F (KeyMenuOnScreen, FourTaggedKeysWithTheColourMenuOpen)
{
    const std::pair<int, juce::uint32> tags[] = { { 2, 0xff048c3a }, { 4, 0xff009fd4 }, { 5, 0xffb50489 }, { 7, 0xffff0000 } };
    int item = 10100;
    for (const auto& [slot, colour] : tags)
    {
        keyboard->selectSingleKey (slot);
        keyboard->applyColourTag (item++);
    }
    keyboard->selectSingleKey (9);
    for (const auto& [slot, colour] : tags)
        EXPECT_EQ (statusBarColour (slot), juce::Colour (colour)) << slot;

    rightClick (9);
    type ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey });
    ASSERT_EQ (menuWindows().size(), 2u);
    keepScreenshot (screen(), "KeyColourTags");
    type ({ juce::KeyPress::escapeKey });
}
/** Counts its ticks: the message thread goes on while a task runs. */
struct Ticker final : juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

TEST_F (KeyMenuOnScreen, ExportModifiedRunsBehindItsWindowAndRevealsTheFirstFile)
{
    load ({ 12, 13 });
    // As a host does before anything plays: loops are rendered at the rate it prepares.
    product->getProcessor().prepareToPlay (44100.0, 512);
    Ticker ticker;
    ticker.startTimer (10);

    rightClick (12);
    type ({ juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey }); // "Export..."
    type ({ juce::KeyPress::downKey, juce::KeyPress::returnKey }); // "Export Modified"

    juce::AlertWindow* window = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (window = findAlertWindow ("Exporting Loops")) != nullptr; }));
    keepScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "ExportingLoops");
    const int ticksAtStart = ticker.ticks;

    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogs().exportCompletions().size() == 1; }, 60000));
    EXPECT_GT (ticker.ticks, ticksAtStart) << "the message thread ran while the task did";
    EXPECT_EQ (dialogs().exportCompletions()[0], "Exporting Loops: ");
    const auto folder = VendrilSettings::getInstance()->getExportFolder();
    EXPECT_EQ (dialogs().revealed, juce::Array<juce::File> ({ folder.getChildFile ("01syn120_C_1-mod@120bpm.wav") }));
    EXPECT_TRUE (folder.getChildFile ("02bse120_a_1-mod@120bpm.wav").existsAsFile());
    EXPECT_EQ (findAlertWindow ("Exporting Loops"), nullptr);
}

TEST_F (KeyMenuOnScreen, AnExportCancelledWithEscapeEndsItsWorkByItself)
{
    load ({ 12, 13, 14, 15 });
    ASSERT_TRUE (invoke (10021));

    juce::AlertWindow* window = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (window = findAlertWindow ("Exporting Loops")) != nullptr; }));
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogs().exportCompletions().size() == 1; }, 20000));
    EXPECT_EQ (dialogs().exportCompletions()[0], "Exporting Loops: Cancelled") << "the run was cancelled before its end";
    EXPECT_EQ (dialogs().exportsReturned->load(), 1) << "the work returned: no thread was killed";
    EXPECT_LT (VendrilSettings::getInstance()->getExportFolder().getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (KeyMenuOnScreen, TheUndoButtonBringsClearedKeysBack)
{
    load ({ 12, 13 });
    ASSERT_TRUE (invoke (10010));
    ASSERT_EQ (value (12, "fileName").getAsString(), "");
    pumpPendingMessages();

    juce::Component* undo = nullptr;
    for (auto* child : product->getMainComponent().getKeyAssignmentArea().getChildren())
        if (child->getName() == "undo")
            undo = child;
    ASSERT_NE (undo, nullptr);
    clickThroughPeer (*undo, undo->getLocalBounds().getCentre());

    EXPECT_EQ (value (12, "fileName").getAsString(), loopUrls[0]);
    EXPECT_EQ (value (13, "fileName").getAsString(), loopUrls[1]);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value (12, "totalLength").getAsInt() > 0 && value (13, "totalLength").getAsInt() > 0; }));
}
} // namespace
