/*
 * Exercises the commands of the on-screen keyboard (clearing keys, exporting, showing a sample in
 * the browser, copying and pasting settings, colour tags) against a player instance with a
 * three-sample soundbank. A typical test puts samples on keys by slot number, 0 to 71, selects
 * keys in a chosen order, invokes a command and reads the outcome from the engine's parameters,
 * the undo manager or the scripted dialog service. The order of selection matters: the first
 * selected key decides which row is cleared, which sample the browser shows and which exported
 * file is revealed. Sample loading, menu choices and exports finish through the message loop, so
 * the tests pump messages before checking them.
 */
#include "gui/keys/KeyCommands.h"

#include "gui/keys/TwinKeyboardComponent.h"
#include "gui/keys/export/ExportRenderedSampleTask.h"
#include "gui/shell/ScreensPlayerGUI.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "player/settings/VendrilSettings.h"
#include "tests/gui/support/KeyLoading.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>

namespace
{
using namespace vendril::test;

// Listed in loading order: load() hands this list over with the slots, so load ({ 0, 7 }) puts the
// first sample on key 0 and the second on key 7. The export tests rely on the file names, and the
// browser test on the folder depth.
const char* const sampleUrls[] = { "vendril:Alpha/Loops/01syn120_C_1.wav", "vendril:Alpha/Loops/02bse120_a_1.wav",
                                   "vendril:Alpha/Kit/03drm120_a_1.wav" };

/** The screens of a player instance whose library holds the soundbank "Alpha" (three samples);
    the main component's keyboard is connected and the command manager's first target. */
class KeyCommandsFixture : public ::testing::Test
{
protected:
    // A fatal assertion in here makes GoogleTest skip the test body but still run TearDown, so
    // TearDown has to cope with a fixture that is only partly set up.
    void SetUp() override
    {
        // Both factories are passed in so that dialogs are answered by script and the database
        // lives under this test's own home folder.
        instance = new VendrilPlayerInstance (ScreensPlayerGUI::makeFactory ([] { return std::make_unique<ScriptedDialogService>(); }),
                                              [this] { return std::make_unique<VendrilLibraryDatabase> (home.getChildFile ("data")); });
        release = std::make_unique<MainComponentRelease> (*instance);

        // The archive wants paths relative to the soundbank, so
        // "vendril:Alpha/Loops/01syn120_C_1.wav" is added as "Loops/01syn120_C_1.wav".
        // archiveBytes() cuts a URL the same way to find the bytes again.
        for (const auto* url : sampleUrls)
            alpha.addWav (juce::String (url).fromFirstOccurrenceOf ("Alpha/", false, false));
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (instance->getLibraryDatabase().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        auto& main = gui().getVendrilMainComponent();
        main.getBrowserScreen().getListArea().connect (*instance);
        instance->getLibraryDatabase().rebuildTopItems();
        // The browser's list fills through messages. One column means that the top level has
        // arrived; a test that opens the browser starts from there.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return main.getBrowserScreen().getListArea().getFolderContainer().getNumColumns() == 1; }));
        keyboard = &main.getKeyAssignmentArea().getKeyboard();
        keyboard->connect (*instance);
        // The command manager asks its first target who performs a command, so this lets invoke()
        // reach the keyboard without any component having focus.
        commands().setFirstCommandTarget (keyboard);
        // Taken from the last key before a test touches anything. No test loads a sample onto key
        // 71, so its state serves as the picture of an untouched key, against which cleared keys
        // are compared.
        freshState = stateOf (71);
    }

    // The release object was built on *instance and takes the main component down, so it goes
    // first, while the instance is still held. A test may have reset it already; a second reset
    // does nothing.
    void TearDown() override
    {
        release.reset();
        instance = nullptr;
    }

    ScreensPlayerGUI& gui() const { return dynamic_cast<ScreensPlayerGUI&> (instance->getGuiHolder()); }
    juce::ApplicationCommandManager& commands() const { return instance->getCommandManager(); }
    juce::UndoManager& undoManager() const { return instance->getUndoManager(); }
    // Gives the live value, not a copy: writing through it changes the key at once and adds
    // nothing to the undo history, which the paste test depends on when it expects no undo after
    // its own direct writes.
    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *instance->getEngine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }
    // Serialises the key's parameters to text, so that two keys can be compared in one go and a
    // mismatch prints readably.
    juce::String stateOf (int slot) const { return captureStateAsXml (*instance->getEngine().getLoop (slot)->getControllable())->toString(); }
    std::vector<int> selected() const { return { keyboard->getSelectedKeys().begin(), keyboard->getSelectedKeys().end() }; }

    /** Puts the samples on the keys, in order, and waits until each is prepared. */
    void load (const std::vector<int>& slots) { ASSERT_TRUE (loadKeys (instance->getEngine(), slots, juce::StringArray (sampleUrls, juce::numElementsInArray (sampleUrls)))); }

    // Replaces the selection. Slot -1 selects no key, which empties it; the slots are then added
    // one by one, so the first one listed becomes the first selected key. An empty list leaves
    // nothing selected.
    void select (const std::vector<int>& slots)
    {
        keyboard->selectSingleKey (-1);
        for (const int slot : slots)
            keyboard->addToSelection (slot);
    }

    // The false asks for a synchronous call: the command has been performed when this returns, and
    // its effects can be checked on the next line. The result tells whether a target took the
    // command.
    bool invoke (juce::CommandID command) { return commands().invokeDirectly (command, false); }

    // The colour code of a key that is never tagged here, used as the expected value for keys a
    // tag must leave alone.
    juce::String freshColourCode() const { return value (71, "colourCode").getAsString(); }

    juce::MemoryBlock archiveBytes (const juce::String& url) const { return alpha.getBytes (url.fromFirstOccurrenceOf ("Alpha/", false, false)); }

    // Members are destroyed in reverse order, so the home folder and JUCE's initialisation outlive
    // the instance and its GUI. Keep these two ahead of the members that depend on them.
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    TestSoundbank alpha { "Alpha" };
    VendrilPlayerInstance::Ptr instance;
    std::unique_ptr<MainComponentRelease> release;
    TwinKeyboardComponent* keyboard = nullptr;
    juce::String freshState;
};

//==================================================================================================

struct ClearCase
{
    // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char* name;
    juce::CommandID command;
    std::vector<int> selection;
    const char* transaction;
    // Names only those of the loaded keys that must end up empty. Keys that were empty before do
    // not appear here, though they do count in numActions.
    std::vector<int> cleared;
    int numActions;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<< (std::ostream& out, const ClearCase& c)
{
    return out << c.name;
}

class ClearCommands : public KeyCommandsFixture, public ::testing::WithParamInterface<ClearCase>
{
};

// Keys 0, 2, 4, 40 and 41 hold samples.
TEST_P (ClearCommands, EmptyTheirKeysInOneTransactionThatUndoRestores)
{
    const auto& c = GetParam();
    const std::initializer_list<int> loaded { 0, 2, 4, 40, 41 };
    load (loaded);
    std::map<int, juce::String> before;
    for (const int slot : loaded)
        before[slot] = value (slot, "fileName").getAsString();
    select (c.selection);

    ASSERT_TRUE (invoke (c.command));

    EXPECT_EQ (undoManager().getCurrentTransactionName(), c.transaction);
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), c.numActions);
    // Clearing drops the selection too, whichever clear command ran.
    EXPECT_TRUE (selected().empty());
    for (const int slot : loaded)
    {
        const bool cleared = std::find (c.cleared.begin(), c.cleared.end(), slot) != c.cleared.end();
        EXPECT_EQ (value (slot, "fileName").getAsString(), cleared ? juce::String() : before[slot]) << slot;
        if (cleared)
        {
            // A cleared key must match an untouched one in its whole state; an empty file name
            // alone would not show that settings such as the gain were reset as well.
            EXPECT_EQ (stateOf (slot), freshState) << slot;
        }
    }

    // With nothing selected the command is still accepted, but must not leave an empty transaction
    // behind, which would give the user an undo step without effect.
    if (c.numActions == 0)
    {
        EXPECT_FALSE (undoManager().canUndo()) << "nothing to undo";
        return;
    }

    ASSERT_TRUE (undoManager().undo());
    for (const int slot : loaded)
        EXPECT_EQ (value (slot, "fileName").getAsString(), before[slot]) << slot;
    // Undo restores the file names at once, but the sample data is loaded again afterwards. A
    // length other than 0 shows that a key has its sample back.
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        for (const int slot : loaded)
            if (value (slot, "totalLength").getAsInt() == 0)
                return false;
        return true;
    }))
        << "the samples are back";
}

// A row is 36 keys, slots 0 to 35 below and 36 to 71 above, and a row clear records one action for
// each, empty or not. "LowerRow" selects 2 and then 40: 2 comes first, so the lower row goes,
// emptying the loaded keys 0, 2 and 4 with 36 actions, while 40 and 41 stay. "UpperRow" starts at
// 41 and so takes the other row. Clearing all gives 72 actions.
INSTANTIATE_TEST_SUITE_P (KeyCommands, ClearCommands,
                          ::testing::Values (ClearCase { "OneKey", KeyCommands::clearSelectedKeys, { 0 }, "Clear key C1", { 0 }, 1 },
                                             ClearCase { "ThreeKeys", KeyCommands::clearSelectedKeys, { 4, 0, 40 }, "Clear 3 keys", { 0, 4, 40 }, 3 },
                                             ClearCase { "NoKey", KeyCommands::clearSelectedKeys, {}, "", {}, 0 },
                                             ClearCase { "LowerRow", KeyCommands::clearKeyboardRow, { 2, 40 }, "Clear Lower Keyboard", { 0, 2, 4 }, 36 },
                                             ClearCase { "UpperRow", KeyCommands::clearKeyboardRow, { 41, 2 }, "Clear Upper Keyboard", { 40, 41 }, 36 },
                                             ClearCase { "RowOfSlotZero", KeyCommands::clearKeyboardRow, {}, "Clear Lower Keyboard", { 0, 2, 4 }, 36 },
                                             ClearCase { "All", KeyCommands::clearAllKeys, { 2 }, "Clear All Keys", { 0, 2, 4, 40, 41 }, 72 }),
                          [] (const auto& test) { return std::string (test.param.name); });

//==================================================================================================

TEST_F (KeyCommandsFixture, AreListedInOrderWithoutCategoryOrKey)
{
    juce::Array<juce::CommandID> ids;
    keyboard->getAllCommands (ids);
    // The order is part of the check: 10021 stands before 10020 here, although the key menu lists
    // the original export first.
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 10010, 10011, 10012, 10021, 10020, 10030, 10040, 10041 }));

    // The name of 10011 depends on the selection; nothing is selected in this test, which gives
    // the lower row.
    const std::map<int, const char*> names { { 10010, "Clear Selected Keys" }, { 10011, "Clear Lower Keyboard" }, { 10012, "Clear All" }, { 10020, "Export Original" }, { 10021, "Export Modified" }, { 10030, "Sample in Browser" }, { 10040, "Copy Settings" }, { 10041, "Paste Settings" } };
    for (const auto id : ids)
    {
        const auto* info = commands().getCommandForID (id);
        ASSERT_NE (info, nullptr) << id << " is registered";
        EXPECT_EQ (info->shortName, names.at (id));
        EXPECT_FALSE (info->description.isEmpty()) << id;
        EXPECT_TRUE (info->categoryName.isEmpty()) << id;
        EXPECT_TRUE (info->defaultKeypresses.isEmpty()) << id;
    }
}

struct EnabledCase
{
    std::vector<int> selection;
    bool copied;
    std::vector<int> disabled;
};

TEST_F (KeyCommandsFixture, AreEnabledByTheSelectionAndTheCopiedSettings)
{
    load ({ 3 });
    // The cases share one keyboard and run in order. Copied settings stay available once copied,
    // so the cases without them must come first. Showing a sample and copying settings are
    // disabled for two keys but enabled for one and for none; pasting depends only on whether
    // something was copied.
    for (const auto& c : { EnabledCase { {}, false, { 10041 } }, EnabledCase { { 3 }, false, { 10041 } },
                           EnabledCase { { 3, 5 }, false, { 10030, 10040, 10041 } }, EnabledCase { { 3 }, true, {} },
                           EnabledCase { { 3, 5 }, true, { 10030, 10040 } } })
    {
        if (c.copied)
        {
            // Copying needs a selection of one key, so key 3 is selected for it before the case's
            // own selection is made.
            select ({ 3 });
            ASSERT_TRUE (invoke (KeyCommands::copySettings));
        }
        select (c.selection);

        for (const int id : { 10010, 10011, 10012, 10020, 10021, 10030, 10040, 10041 })
        {
            juce::ApplicationCommandInfo info (id);
            // Besides finding the target, this call fills info with the target's current answer,
            // so the flags read below reflect the selection just made and not the state at
            // registration.
            ASSERT_EQ (commands().getTargetForCommand (id, info), keyboard);
            const bool disabled = std::find (c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
            EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, disabled)
                << id << " with " << c.selection.size() << " keys, copied " << c.copied;
        }
    }
}

TEST_F (KeyCommandsFixture, TheRowClearNameFollowsTheFirstSelectedKey)
{
    // Slots 35 and 36 lie on either side of the border between the rows. The same pair in both
    // orders shows that the key selected first decides, not the lowest slot.
    for (const auto& [slots, name] : { std::pair<std::vector<int>, const char*> { {}, "Clear Lower Keyboard" }, { { 35, 36 }, "Clear Lower Keyboard" }, { { 36, 35 }, "Clear Upper Keyboard" }, { { 71 }, "Clear Upper Keyboard" } })
    {
        select (slots);
        juce::ApplicationCommandInfo info (KeyCommands::clearKeyboardRow);
        commands().getTargetForCommand (KeyCommands::clearKeyboardRow, info);
        EXPECT_EQ (info.shortName, name);
    }
}

TEST_F (KeyCommandsFixture, PasteGivesTheCopiedSettingsToEveryKeyInOneTransaction)
{
    load ({ 1, 10, 11, 12, 13 });
    // A value to recognise the paste by; it is set before copying and changed to 0.75 afterwards,
    // so finding 0.25 on the other keys proves that the settings were captured at the time of the
    // copy.
    value (1, "gain.xyMode").setFromDouble (0.25);
    keyboard->selectSingleKey (1);
    ASSERT_TRUE (invoke (KeyCommands::copySettings));
    EXPECT_FALSE (undoManager().canUndo()) << "copying is no change";
    value (1, "gain.xyMode").setFromDouble (0.75); // after the copy: not pasted

    std::map<int, juce::String> files;
    for (const int slot : { 10, 11, 12, 13 })
        files[slot] = value (slot, "fileName").getAsString();
    select ({ 10, 11, 12, 13 });
    ASSERT_TRUE (invoke (KeyCommands::pasteSettings));

    EXPECT_EQ (undoManager().getUndoDescription(), "Paste settings to 4 keys");
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 4);
    for (const int slot : { 10, 11, 12, 13 })
    {
        EXPECT_DOUBLE_EQ (value (slot, "gain.xyMode").getAsDouble(), 0.25) << slot;
        EXPECT_EQ (value (slot, "fileName").getAsString(), files[slot]) << "each key keeps its sample";
    }
    EXPECT_EQ (selected(), (std::vector<int> { 10, 11, 12, 13 }));

    // A single undo has to take back all four keys. The check on key 12 asks only that the pasted
    // 0.25 is gone, without naming the value it had before.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_FALSE (undoManager().canUndo()) << "one transaction";
    EXPECT_NE (value (12, "gain.xyMode").getAsDouble(), 0.25);
}

TEST_F (KeyCommandsFixture, SampleInBrowserShowsTheBrowserAtTheFirstSelectedKeysSample)
{
    load ({ 0, 7 });
    auto& main = gui().getVendrilMainComponent();
    ASSERT_FALSE (main.isBrowserScreenShown());
    keyboard->selectSingleKey (7);

    ASSERT_TRUE (invoke (KeyCommands::sampleInBrowser));

    EXPECT_TRUE (main.isBrowserScreenShown());
    auto& columns = main.getBrowserScreen().getListArea().getFolderContainer();
    // One column for each level on the way to the sample: the top list, the folders of "Alpha" and
    // the content of "Loops". The last list must have just the sample's row selected.
    ASSERT_EQ (columns.getNumColumns(), 3);
    auto* last = columns.getLastList();
    ASSERT_EQ (last->getNumSelectedRows(), 1);
    EXPECT_EQ (last->getItemModel().getItem (last->getSelectedRow())->getUrl(), value (7, "fileName").getAsString());
}

//==================================================================================================
// The key menu.

struct MenuEntry
{
    juce::String text;
    int itemId;
    bool enabled;
    juce::Colour colour;
};

std::ostream& operator<< (std::ostream& out, const MenuEntry& e)
{
    return out << e.text << " " << e.itemId << (e.enabled ? " enabled " : " disabled ") << e.colour.toString();
}

bool operator== (const MenuEntry& a, const MenuEntry& b)
{
    return a.text == b.text && a.itemId == b.itemId && a.enabled == b.enabled && a.colour == b.colour;
}

// Flattens a menu into pairs of a top-level text and its entries, so that a whole menu can be
// compared as a value. An item without a submenu is kept with an empty list, so stray top-level
// items change the size. It also checks that no entry is ticked, reporting a failure to the
// calling test.
std::vector<std::pair<juce::String, std::vector<MenuEntry>>> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, std::vector<MenuEntry>>> subMenus;
    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
    {
        auto& item = top.getItem();
        subMenus.push_back ({ item.text, {} });
        if (item.subMenu == nullptr)
            continue;
        for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
        {
            const auto& entry = inner.getItem();
            EXPECT_FALSE (entry.isTicked) << entry.text;
            subMenus.back().second.push_back ({ entry.text, entry.itemID, entry.isEnabled, entry.colour });
        }
    }
    return subMenus;
}

TEST_F (KeyCommandsFixture, TheMainMenusKeyMenuFollowsTheKeyboardsSelection)
{
    load ({ 3, 40 });
    // Key 40 is selected first although 3 is lower, hence "Clear Upper Keyboard" in the expected
    // menu. Two selected keys disable the browser and copy entries, and paste is disabled because
    // nothing was copied.
    select ({ 40, 3 });
    commands().setFirstCommandTarget (nullptr); // as the editor leaves it: the menu finds the keyboard

    const auto menu = entriesOf (gui().buildKeyContextMenu (commands()));

    // Stands for an entry that was given no colour of its own; only the colour tags set one.
    const juce::Colour none;
    const std::vector<std::pair<juce::String, std::vector<MenuEntry>>> expected {
        { "Clear...", { { "Clear Selected Keys", 10010, true, none }, { "Clear Upper Keyboard", 10011, true, none }, { "Clear All", 10012, true, none } } },
        { "Export...", { { "Export Original", 10020, true, none }, { "Export Modified", 10021, true, none } } },
        { "Color Tag...",
          { { "Green", 10100, true, juce::Colour (0xff048c3a) },
            { "Blue", 10101, true, juce::Colour (0xff009fd4) },
            { "Purple", 10102, true, juce::Colour (0xffb50489) },
            { "Red", 10103, true, juce::Colour (0xffff0000) },
            { "None", 10104, true, juce::Colour (0xffb5b5b5) } } },
        { "Show...", { { "Sample in Browser", 10030, false, none } } },
        { "Key Settings", { { "Copy Settings", 10040, false, none }, { "Paste Settings", 10041, false, none } } }
    };
    ASSERT_EQ (menu.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (menu[i].first, expected[i].first);
        EXPECT_EQ (menu[i].second, expected[i].second) << expected[i].first;
    }
}

/** A right-click on the key, as the key hands it to the keyboard on release. */
bool rightClick (TwinKeyboardComponent& keyboard, int slot)
{
    // Builds the event by hand: a single click with the right button, without dragging, 2 pixels
    // inside the key. The key is both the event's component and its originator. The result is what
    // the keyboard reports: true if the click opened a menu, false for an empty key.
    auto& key = *keyboard.getKey (slot);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (2.0f, 2.0f);
    const juce::MouseEvent event (source, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &key,
                                  &key, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    return keyboard.keyClicked (slot, event);
}

struct TagCase
{
    const char* name;
    std::vector<int> selection;
    int clickedKey;
    int chosenItem;
    // The keys expected to carry the code afterwards. When it is empty the code is not looked at,
    // since each key is then compared with the untouched colour.
    std::vector<int> tagged;
    const char* code;
};

std::ostream& operator<< (std::ostream& out, const TagCase& c)
{
    return out << c.name;
}

class ColourTags : public KeyCommandsFixture, public ::testing::WithParamInterface<TagCase>
{
};

// Keys 3, 5 and 9 hold samples (their "totalLength" is all the keys look at).
TEST_P (ColourTags, GoFromTheRightClickMenuToTheSelectedKeys)
{
    const auto& c = GetParam();
    for (const int slot : { 3, 5, 9 })
        value (slot, "totalLength").setFromInt (1000);
    select (c.selection);
    auto& dialogs = dynamic_cast<ScriptedDialogService&> (gui().getDialogService());
    // The answer must be scripted before the click, because the click is what requests the menu.
    dialogs.script (c.chosenItem);

    ASSERT_TRUE (rightClick (*keyboard, c.clickedKey));
    ASSERT_EQ (dialogs.getRequests ("menu").size(), 1u);
    EXPECT_EQ (commands().getFirstCommandTarget (0), keyboard);
    EXPECT_EQ (entriesOf (dialogs.getLastMenu()).size(), 5u);
    // The chosen item is applied through the message loop, so the colours are settled only after
    // this.
    pumpPendingMessages();

    for (const int slot : { 3, 5, 9 })
    {
        const bool tagged = std::find (c.tagged.begin(), c.tagged.end(), slot) != c.tagged.end();
        EXPECT_EQ (value (slot, "colourCode").getAsString(), tagged ? juce::String (c.code) : freshColourCode()) << slot;
    }
}

// A click on an unselected key acts on that key alone: with 3 and 5 selected, a click on 9 tags
// only 9. A click within the selection tags all of it. "None" is drawn grey in the menu but stores
// black, "ff000000". Item 10105 is one past the last tag and 0 is a dismissed menu; both leave the
// keys as they were.
INSTANTIATE_TEST_SUITE_P (KeyMenu, ColourTags,
                          ::testing::Values (TagCase { "RedOnAKeyNotSelected", { 3, 5 }, 9, 10103, { 9 }, "ffff0000" },
                                             TagCase { "GreenOnTheSelection", { 3, 5 }, 5, 10100, { 3, 5 }, "ff048c3a" },
                                             TagCase { "NoneIsBlack", { 3, 5, 9 }, 3, 10104, { 3, 5, 9 }, "ff000000" },
                                             TagCase { "PastTheTagsIsNothing", { 3, 5 }, 3, 10105, {}, "" },
                                             TagCase { "DismissedIsNothing", { 3, 5 }, 3, 0, {}, "" }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (KeyCommandsFixture, AnEmptyKeyOpensNoMenuAndAGoneKeyboardTakesNoTag)
{
    auto& dialogs = dynamic_cast<ScriptedDialogService&> (gui().getDialogService());
    EXPECT_FALSE (rightClick (*keyboard, 4));
    EXPECT_TRUE (dialogs.getRequests ("menu").empty());

    value (4, "totalLength").setFromInt (1000);
    dialogs.script (10103);
    ASSERT_TRUE (rightClick (*keyboard, 4));
    // Done between the click and the pumping, so the menu's answer arrives when its keyboard no
    // longer exists. The fixture's keyboard pointer dangles from here on and must not be used
    // again in this test.
    release.reset(); // the main component goes, and its keyboard with it
    pumpPendingMessages();
    EXPECT_EQ (value (4, "colourCode").getAsString(), freshColourCode());
}

TEST_F (KeyCommandsFixture, ATaggedKeyShowsItsColourAsItsStatusBar)
{
    // Without a size the keys have no area to draw, and the snapshots below would have no pixels
    // to read.
    keyboard->setSize (1000, 81);
    value (0, "totalLength").setFromInt (1000);
    value (1, "totalLength").setFromInt (1000);
    for (const auto& [slot, item, colour] : { std::tuple<int, int, juce::uint32> { 0, 10101, 0xff009fd4 }, { 1, 10102, 0xffb50489 } })
    {
        select ({ slot });
        gui().applyColourTag (item);
        // Deselected before the snapshot, so that the picture shows the tag and not the look of a
        // selected key.
        select ({});
        auto& key = *keyboard->getKey (slot);
        const auto image = key.createComponentSnapshot (key.getLocalBounds());
        const float h = static_cast<float> (key.getHeight());
        const bool white = key.isWhiteKey();
        // The bar's top plus half its height, as fractions of the key's height. For a white key 81
        // pixels high that is 0.88 * 81 + 0.035 * 81 = 74.1, so row 74. The second check looks 4
        // pixels higher, at row 70, above the bar's top at 71.3. That works only while half the
        // bar is less than 4 pixels, so a much taller keyboard would need a larger step.
        const int barMiddle = static_cast<int> ((white ? 0.88f : 0.81f) * h + (white ? 0.035f : 0.055f) * h);
        EXPECT_EQ (image.getPixelAt (key.getWidth() / 2, barMiddle).getARGB(), colour) << slot;
        EXPECT_NE (image.getPixelAt (key.getWidth() / 2, barMiddle - 4).getARGB(), colour) << slot << ": only the bar";
    }
}

//==================================================================================================
// The exports, run by the scripted dialog service on a thread of its own.

class KeyExports : public KeyCommandsFixture
{
protected:
    ScriptedDialogService& dialogs() const { return dynamic_cast<ScriptedDialogService&> (gui().getDialogService()); }
    juce::File exportFolder() const { return VendrilSettings::getInstance()->getExportFolder(); }

    /** Runs the command and waits for its task's completion. */
    void runExport (juce::CommandID command)
    {
        // Counted before the command is invoked, since the task runs on another thread and could
        // finish before a later count. Waiting for a higher number also works for a second export
        // in the same test.
        const int before = dialogs().getNumCompletedTasks();
        ASSERT_TRUE (invoke (command));
        ASSERT_EQ (dialogs().getRequests ("task").back().title, "Exporting Loops");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogs().getNumCompletedTasks() > before; }, 60000));
    }

    juce::Array<juce::File> exported() const
    {
        // findChildFiles promises no order, so the list is sorted to give the same result on each
        // run.
        auto files = exportFolder().findChildFiles (juce::File::findFiles, false);
        files.sort();
        return files;
    }
};

TEST_F (KeyExports, OriginalsAreTheArchivesBytesAndAnEmptyFirstKeyRevealsNothing)
{
    load ({ 1, 2 });
    // The empty key 0 is selected first on purpose: it yields no file, and the file to reveal is
    // the first key's, so nothing is revealed although two files are written.
    select ({ 0, 1, 2 });
    runExport (KeyCommands::exportOriginal);

    const auto files = exported();
    ASSERT_EQ (files.size(), 2);
    for (const int slot : { 1, 2 })
    {
        const auto url = value (slot, "fileName").getAsString();
        const auto file = exportFolder().getChildFile (url.fromLastOccurrenceOf ("/", false, false));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        EXPECT_EQ (bytes, archiveBytes (url)) << url;
    }
    EXPECT_TRUE (dialogs().getRequests ("reveal").empty()) << "the first key was empty";
    EXPECT_TRUE (dialogs().getRequests ("message").empty());

    // Now key 2 comes first, and its file is revealed even though key 1 has the lower slot.
    select ({ 2, 1 });
    runExport (KeyCommands::exportOriginal);
    ASSERT_EQ (dialogs().getRequests ("reveal").size(), 1u);
    EXPECT_EQ (dialogs().getRequests ("reveal")[0].text, exportFolder().getChildFile ("02bse120_a_1.wav").getFullPathName()) << "key 2's sample";
    EXPECT_EQ (exported().size(), 2) << "a second run replaces the files of the first";
}

TEST_F (KeyExports, AModifiedLoopIsRenderedAtTheOutputTempoInStereo)
{
    load ({ 6 });
    // Tempo and sample rate have to be set before the export starts: the tempo appears in the file
    // name as "@120bpm", and the rate is the one the reader must report.
    instance->getEngine().getOutputBpmParameter().getValue()->setFromDouble (120.0);
    // A loop is rendered at the rate the host prepared the player at.
    instance->getEngine().getAudioSource()->prepareToPlay (512, 44100.0);
    select ({ 6 });
    runExport (KeyCommands::exportModified);

    const auto file = exportFolder().getChildFile ("01syn120_C_1-mod@120bpm.wav");
    ASSERT_TRUE (file.existsAsFile()) << exported().getFirst().getFullPathName();
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true has it deleted as well if no reader
    // can be made.
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_GT (reader->lengthInSamples, 0);
    ASSERT_EQ (dialogs().getRequests ("reveal").size(), 1u);
    EXPECT_EQ (dialogs().getRequests ("reveal")[0].text, file.getFullPathName());
}

TEST_F (KeyExports, ACancelledRenderingReturnsByItselfAndWritesNothing)
{
    load ({ 6 });
    // Key 5 is empty but still gets an entry, with an empty URL, so entries keep the order and
    // number of the keys asked for.
    const auto entries = KeyExportWork::entriesOf (instance->getEngine(), { 5, 6 });
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_TRUE (entries[0].url.isEmpty()) << "key 5 is empty";

    // The stop request comes while the export of key 6 waits.
    class StopWhileWaiting final : public ProgressTaskControl
    {
    public:
        // The first two questions are answered with no and the third with yes. The counter is
        // mutable because the method is const, and atomic because the questions come from the
        // worker thread.
        bool shouldExit() const override { return ++questions > 2; }
        mutable std::atomic<int> questions { 0 };
    } control;

    std::atomic<bool> returned { false };
    KeyExportWork::Report report;
    // The export runs on a thread of its own while this one keeps pumping messages, as it would
    // behind a progress dialog.
    std::thread run ([&] {
        report = KeyExportWork::run (entries, ExportRenderedSampleTask::makeExport (&instance->getEngine()), control);
        returned = true;
    });
    const bool ended = pumpMessagesUntil ([&] { return returned.load(); }, 10000);
    // Joined before the assertion, since a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable terminates the program. The join also makes the report ready
    // to read here.
    run.join();

    ASSERT_TRUE (ended);
    EXPECT_TRUE (report.failures.isEmpty()) << "a cancel is no failure";
    EXPECT_TRUE (report.written.isEmpty());
    // Half a second for an export still running in the engine to show itself by writing a file.
    pumpPendingMessages (500);
    EXPECT_TRUE (exported().isEmpty()) << "the engine's export stopped as well";
}
} // namespace
