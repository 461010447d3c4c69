/*
 * Runs the editor keyboard's commands through the real command manager and checks their effect on
 * samples, settings, selection, undo history and browser. The fixture writes a small soundbank,
 * adds it to the library and makes a keyboard the first command target. A test then loads samples
 * on slots, selects keys, invokes a command and reads the engine's parameters back. Slots 0 to 35
 * form the lower row and 36 to 71 the upper one. Sample loading finishes in the message loop, so
 * messages must be pumped before a test relies on a sample's length.
 */
#include "gui/editor/keys/KeyCommands.h"

#include "gui/editor/ScreensPlayerGUI.h"
#include "gui/editor/keys/TwinKeyboardComponent.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

const char* const sampleUrls[] = { "vendril:Alpha/Loops/01syn120_C_1.wav", "vendril:Alpha/Loops/02bse120_a_1.wav",
                                   "vendril:Alpha/Kit/03drm120_a_1.wav" };

/** The screens of a player instance whose library holds the soundbank "Alpha" (three samples),
    with a keyboard in the main component that is the command manager's first target. */
class KeyCommandsFixture : public ::testing::Test
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body but still run TearDown, which
    // therefore has to cope with members that were never set.
    void SetUp() override
    {
        instance = new VendrilPlayerInstance (ScreensPlayerGUI::makeFactory ([] { return std::make_unique<ScriptedDialogService>(); }),
                                              [this] { return std::make_unique<VendrilLibraryDatabase> (home.getChildFile ("data")); });
        release = std::make_unique<MainComponentRelease> (*instance);

        TestSoundbank alpha ("Alpha");
        // Paths in the archive are relative to the soundbank: vendril:Alpha/Kit/03drm120_a_1.wav
        // is added as Kit/03drm120_a_1.wav.
        for (const auto* url : sampleUrls)
            alpha.addWav (juce::String (url).fromFirstOccurrenceOf ("Alpha/", false, false));
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (instance->getLibraryDatabase().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        auto& main = gui().getVendrilMainComponent();
        main.getBrowserScreen().getListArea().connect (*instance);
        instance->getLibraryDatabase().rebuildTopItems();
        // The rebuilt top list reaches the browser through the message loop. This single column is
        // the state from which the browser test later gets to three.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return main.getBrowserScreen().getListArea().getFolderContainer().getNumColumns() == 1; }));
        keyboard = std::make_unique<TwinKeyboardComponent>();
        keyboard->connect (*instance);
        main.addAndMakeVisible (*keyboard);
        // Command lookup now starts at this keyboard whatever has the focus, so invoke() needs no
        // window on screen.
        commands().setFirstCommandTarget (keyboard.get());
        // No test here loads slot 71, so its state stands for an untouched key. Comparing other
        // slots with it requires that the captured state holds nothing that differs from slot to
        // slot.
        freshState = stateOf (71);
    }

    void TearDown() override
    {
        // The keyboard goes first because it is connected to the instance and is a child of its
        // main component. The instance is let go last, while JUCE is still initialised.
        keyboard.reset();
        release.reset();
        instance = nullptr;
    }

    ScreensPlayerGUI& gui() const { return dynamic_cast<ScreensPlayerGUI&> (instance->getGuiHolder()); }
    juce::ApplicationCommandManager& commands() const { return instance->getCommandManager(); }
    juce::UndoManager& undoManager() const { return instance->getUndoManager(); }
    // The pointers on the way are dereferenced unchecked, so the slot must be valid and the loop
    // must have a parameter of that name. Writing through the result adds no undo step, which the
    // tests rely on when they expect an empty history after loading.
    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *instance->getEngine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }
    juce::String stateOf (int slot) const { return captureStateAsXml (*instance->getEngine().getLoop (slot)->getControllable())->toString(); }
    std::vector<int> selected() const { return { keyboard->getSelectedKeys().begin(), keyboard->getSelectedKeys().end() }; }

    /** Puts the samples on the keys, in order, and waits until each is prepared. */
    void load (std::initializer_list<int> slots)
    {
        int i = 0;
        // The URLs are dealt out in turn and start over after the third: slots 0, 2, 4, 40 and 41
        // get URLs 0, 1, 2, 0 and 1.
        for (const int slot : slots)
            value (slot, "fileName").setFromString (sampleUrls[i++ % 3]);
        // Setting a file name only starts the work; a slot is ready once its length is known and
        // it is neither loading nor rendering. The assertion leaves just this helper, so after a
        // timeout the calling test goes on with the failure recorded.
        ASSERT_TRUE (pumpMessagesUntil (
            [&] {
                for (const int slot : slots)
                    if (value (slot, "totalLength").getAsInt() == 0 || value (slot, "loading").getAsBool() || value (slot, "rendering").getAsBool())
                        return false;
                return true;
            },
            60000));
    }

    void select (const std::vector<int>& slots)
    {
        // Key -1 empties the selection. Adding the slots one by one keeps their order, which
        // matters because the first one decides what some commands act on.
        keyboard->selectSingleKey (-1);
        for (const int slot : slots)
            keyboard->addToSelection (slot);
    }

    // False asks for a synchronous call, so the effects can be checked as soon as this returns.
    bool invoke (juce::CommandID command) { return commands().invokeDirectly (command, false); }

    // Members are destroyed in reverse order, so the home outlives the instance whose library data
    // lies in it, and JUCE outlives the instance and the components.
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    VendrilPlayerInstance::Ptr instance;
    std::unique_ptr<MainComponentRelease> release;
    std::unique_ptr<TwinKeyboardComponent> keyboard;
    juce::String freshState;
};

//==================================================================================================

struct ClearCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique.
    const char* name;
    juce::CommandID command;
    std::vector<int> selection;
    const char* transaction;
    // Names just the loaded slots that must end up empty, not the empty ones that the command also
    // covers.
    std::vector<int> cleared;
    // Slots without a sample count too: a row gives 36 actions, the whole keyboard 72.
    int numActions;
};

std::ostream& operator<< (std::ostream& out, const ClearCase& c)
{
    return out << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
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
    // Clearing drops the whole selection, even a key outside the cleared row, such as 40 in the
    // LowerRow case.
    EXPECT_TRUE (selected().empty());
    for (const int slot : loaded)
    {
        const bool cleared = std::find (c.cleared.begin(), c.cleared.end(), slot) != c.cleared.end();
        EXPECT_EQ (value (slot, "fileName").getAsString(), cleared ? juce::String() : before[slot]) << slot;
        if (cleared)
        {
            // An empty file name is not enough: the rest of the captured state must be back at its
            // starting values too.
            EXPECT_EQ (stateOf (slot), freshState) << slot;
        }
    }

    // With no key selected the command still reports success but records nothing, so there is no
    // undo to try and the case ends here.
    if (c.numActions == 0)
    {
        EXPECT_FALSE (undoManager().canUndo()) << "nothing to undo";
        return;
    }

    ASSERT_TRUE (undoManager().undo());
    for (const int slot : loaded)
        EXPECT_EQ (value (slot, "fileName").getAsString(), before[slot]) << slot;
    // Undo restores the file names at once, but the samples are loaded again through the message
    // loop, so their lengths have to be waited for.
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        for (const int slot : loaded)
            if (value (slot, "totalLength").getAsInt() == 0)
                return false;
        return true;
    }))
        << "the samples are back";
}

// The first selected slot picks the row: { 2, 40 } clears 0 to 35, { 41, 2 } clears 36 to 71, and
// an empty selection counts as slot 0. Clearing all keys ignores the selection. The transaction
// names a single key but gives only the number of several.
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
    // The order is part of the check: 10021 is listed before 10020.
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 10010, 10011, 10012, 10021, 10020, 10030, 10040, 10041 }));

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
    // Copied settings last for the rest of the test, so the cases without a copy must come first.
    // Paste (10041) needs a copy; 10030 and 10040 are disabled with two keys selected, but not
    // with none.
    for (const auto& c : { EnabledCase { {}, false, { 10041 } }, EnabledCase { { 3 }, false, { 10041 } },
                           EnabledCase { { 3, 5 }, false, { 10030, 10040, 10041 } }, EnabledCase { { 3 }, true, {} },
                           EnabledCase { { 3, 5 }, true, { 10030, 10040 } } })
    {
        if (c.copied)
        {
            // Copying is disabled for two keys, so it is done with key 3 alone before the case's
            // own selection is made.
            select ({ 3 });
            ASSERT_TRUE (invoke (KeyCommands::copySettings));
        }
        select (c.selection);

        for (const int id : { 10010, 10011, 10012, 10020, 10021, 10030, 10040, 10041 })
        {
            juce::ApplicationCommandInfo info (id);
            // This lookup fills info with the target's present state, whereas getCommandForID
            // returns what was stored at registration. A disabled command still finds its target.
            ASSERT_EQ (commands().getTargetForCommand (id, info), keyboard.get());
            const bool disabled = std::find (c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
            EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, disabled)
                << id << " with " << c.selection.size() << " keys, copied " << c.copied;
        }
    }
}

TEST_F (KeyCommandsFixture, TheRowClearNameFollowsTheFirstSelectedKey)
{
    // Slots 35 and 36 lie on either side of the row boundary. Giving the pair in both orders shows
    // that the first selected key decides, not the lowest.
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
    value (1, "gain.xyMode").setFromDouble (0.25);
    keyboard->selectSingleKey (1);
    ASSERT_TRUE (invoke (KeyCommands::copySettings));
    EXPECT_FALSE (undoManager().canUndo()) << "copying is no change";
    value (1, "gain.xyMode").setFromDouble (0.75); // after the copy: not pasted

    std::map<int, juce::String> files;
    // Keys 10, 11 and 13 hold other samples than key 1, so a pasted file name would show there.
    // Key 12 has the same URL as key 1, because load() starts over after three.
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
    // Pasting keeps the selection, unlike the clear commands.
    EXPECT_EQ (selected(), (std::vector<int> { 10, 11, 12, 13 }));

    ASSERT_TRUE (undoManager().undo());
    EXPECT_FALSE (undoManager().canUndo()) << "one transaction";
    EXPECT_NE (value (12, "gain.xyMode").getAsDouble(), 0.25);
}

TEST_F (KeyCommandsFixture, SampleInBrowserShowsTheBrowserAtTheFirstSelectedKeysSample)
{
    // Both slots get samples from the folder Loops, so the browser must select the right row and
    // not merely open the right folder.
    load ({ 0, 7 });
    auto& main = gui().getVendrilMainComponent();
    ASSERT_FALSE (main.isBrowserScreenShown());
    keyboard->selectSingleKey (7);

    ASSERT_TRUE (invoke (KeyCommands::sampleInBrowser));

    EXPECT_TRUE (main.isBrowserScreenShown());
    auto& columns = main.getBrowserScreen().getListArea().getFolderContainer();
    // The columns are the top list, the content of Alpha and the content of Loops. No messages are
    // pumped before this, so the command has to navigate before it returns.
    ASSERT_EQ (columns.getNumColumns(), 3);
    auto* last = columns.getLastList();
    ASSERT_EQ (last->getNumSelectedRows(), 1);
    EXPECT_EQ (last->getItemModel().getItem (last->getSelectedRow())->getUrl(), value (7, "fileName").getAsString());
}
} // namespace
