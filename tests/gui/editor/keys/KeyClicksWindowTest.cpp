/*
 * Tests what mouse clicks and drags on the keyboard do to the selection, the edited loop, the
 * screen shown, the keys' triggers and the undo history. Gestures reach the keys in two ways:
 * dragKeyTo and sendToKey feed events to the window's peer, while clickKey calls the key's own
 * handlers so that it can set keyboard modifiers. Triggers are read only after a block has been
 * rendered. Every test starts from the state SetUp leaves, with key 5 selected and the browser
 * shown.
 */
#include "gui/editor/keys/TwinKeyboardComponent.h"

#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The product with its editor on screen over an empty library, showing the browser; keys 5, 6,
    7 and 9 hold samples and key 5 is selected. */
class KeysOnScreen : public ::testing::Test
{
protected:
    // The preparation sits here and not in a constructor because ASSERT_TRUE returns from the
    // function on failure, which a constructor does not allow.
    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> ([] {
            auto dialogs = std::make_unique<ScriptedDialogService>();
            // The answer is queued while the service is being made, so it is there before the
            // first start can ask its question.
            dialogs->script (false);
            return dialogs;
        });
        instance().setDemoSoundbankLocator ([] { return juce::File(); });
        product->openEditor();
        // Both conditions must hold before the keys are set up, as the first start and the table
        // update go on after the editor has opened.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return instance().haveFirstStartActionsRun() && ! instance().getLibraryDatabase().isUpdatingTables(); },
                                        20000));

        // A length is all these keys get, without any sample file. It is enough for them to count
        // as loaded, while the others, such as 3 and 8, count as empty.
        for (const int slot : { 5, 6, 7, 9 })
            value (slot, "totalLength").setFromInt (1000);
        keyboard().selectSingleKey (5);
        main().switchToScreen (main().getBrowserScreen(), 0);
        // The window settles (its size, the pointer's first position) before the first event.
        pumpPendingMessages (100);

        // The engine has to be prepared before renderBlock pulls audio from it, and 512 is the
        // block size used there.
        output().prepareToPlay (512, VendrilEngine::engineSampleRate);
    }

    void TearDown() override { output().releaseResources(); }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilMainComponent& main() const { return product->getMainComponent(); }
    TwinKeyboardComponent& keyboard() const { return main().getKeyAssignmentArea().getKeyboard(); }
    bool loopViewShown() const { return ! main().isBrowserScreenShown(); }

    /** The centre of the key in the window. */
    juce::Point<float> centreOf (int slot) const
    {
        // The peer expects positions relative to its own component, so the centre is converted
        // from the key's coordinates. The key must be on screen, since it has no peer otherwise.
        auto& key = *keyboard().getKey (slot);
        return key.getPeer()->getComponent().getLocalPoint (&key, key.getLocalBounds().getCentre().toFloat());
    }

    /** A press of the button on one key, a move in steps to the other key and a release there,
        fed to the window as the windowing system delivers them. */
    void dragKeyTo (int fromSlot, int toSlot, juce::ModifierKeys::Flags button)
    {
        auto* peer = keyboard().getPeer();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const auto from = centreOf (fromSlot), to = centreOf (toSlot);
        // An event without buttons first brings the pointer onto the key, so that the next one is
        // a press there and not a move with the button down.
        peer->handleMouseEvent (source, from, {}, 0.0f, 0.0f, time += 10);
        peer->handleMouseEvent (source, from, juce::ModifierKeys (button), 1.0f, 0.0f, time += 10);
        // The last of the ten steps reaches the target exactly, with the button still held, so the
        // release happens where the pointer already is. Pumping in between lets messages posted by
        // the drag be handled before the next move.
        for (int step = 1; step <= 10; ++step)
        {
            peer->handleMouseEvent (source, from + (to - from) * (static_cast<float> (step) / 10.0f), juce::ModifierKeys (button), 1.0f, 0.0f,
                                    time += 20);
            pumpPendingMessages (5);
        }
        peer->handleMouseEvent (source, to, {}, 0.0f, 0.0f, time += 10);
        pumpPendingMessages (20);
    }

    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *instance().getEngine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }

    /** Sends a press or a release on the key's centre to the window, as the windowing system does:
        the buttons held afterwards, with the keyboard modifiers. */
    void sendToKey (int slot, juce::ModifierKeys held)
    {
        // A button in the held flags makes this a press, and flags without one make it a release.
        // A test must send both, or the button stays down for the events that follow.
        keyboard().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centreOf (slot), held, held.isAnyMouseButtonDown() ? 1.0f : 0.0f,
                                                0.0f, time += 10);
    }

    /** A press and a release of the button on the key's centre with the keys held. The X server,
        not the event, says which keyboard modifiers are down, so these go to the key itself. */
    void clickKey (int slot, juce::ModifierKeys::Flags keys, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        // The same event serves for press and release: one click, not dragged, with the button
        // still among its modifiers, as JUCE also reports it on release. No block is rendered in
        // between, so the engine sees only what the whole click leaves behind.
        auto& key = *keyboard().getKey (slot);
        const auto centre = key.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys (keys | button), 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &key, &key, now, centre, now, 1, false);
        key.mouseDown (event);
        key.mouseUp (event);
    }

    /** One block of the engine, which carries out the keys' trigger requests. */
    void renderBlock()
    {
        juce::AudioBuffer<float> block (VendrilEngine::numOutputChannels, 512);
        output().getNextAudioBlock ({ &block, 0, 512 });
    }

    std::vector<int> selected() const { return { keyboard().getSelectedKeys().begin(), keyboard().getSelectedKeys().end() }; }
    int editLoopIndex() const { return keyboard().getEditLoopIndexParameter()->getValue()->getAsInt(); }

    // Declared before the product and therefore destroyed after it, so the home outlasts the
    // editor and library that run in it.
    ScopedHome home;
    std::unique_ptr<InProcessProduct> product;
    juce::AudioSource& output() const { return *instance().getEngine().getAudioSource(); }
    // Starts at the present and only moves forward, so successive events sent to the peer carry
    // rising times.
    juce::int64 time = juce::Time::currentTimeMillis();
};

// One click and the state expected after it. The starting point is the same for each case: key 5
// selected and edited, loop view hidden.
struct ClickCase
{
    const char* name;
    int slot;
    juce::ModifierKeys::Flags keys, button;
    std::vector<int> selection;
    int editLoop;
    bool opensLoopView;
};

std::ostream& operator<< (std::ostream& out, const ClickCase& c)
{
    return out << c.name;
}

// KeysOnScreen already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ClickOnKey : public KeysOnScreen, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P (ClickOnKey, SelectsAndOpensAsTheModifiersSay)
{
    const auto& c = GetParam();
    clickKey (c.slot, c.keys, c.button);

    EXPECT_EQ (selected(), c.selection);
    EXPECT_EQ (editLoopIndex(), c.editLoop);
    EXPECT_EQ (loopViewShown(), c.opensLoopView);
}

constexpr auto none = juce::ModifierKeys::noModifiers, left = juce::ModifierKeys::leftButtonModifier;

// A shift click on 9 extends from the selected key 5 and skips 8, which is empty, giving 5, 6, 7
// and 9. Clicks on the empty key 3 leave selection, edited loop and screen as they were, whatever
// the modifier.
INSTANTIATE_TEST_SUITE_P (
    KeyClicks, ClickOnKey,
    ::testing::Values (ClickCase { "PlainOnALoadedKey", 6, none, left, { 6 }, 6, false }, ClickCase { "PlainOnAnEmptyKey", 3, none, left, { 5 }, 5, false },
                       ClickCase { "CtrlAddsAKey", 7, juce::ModifierKeys::ctrlModifier, left, { 5, 7 }, 7, false },
                       ClickCase { "CtrlOnTheOnlySelectedKeyKeepsIt", 5, juce::ModifierKeys::ctrlModifier, left, { 5 }, 5, false },
                       ClickCase { "CtrlOnAnEmptyKey", 3, juce::ModifierKeys::ctrlModifier, left, { 5 }, 5, false },
                       ClickCase { "ShiftAddsTheLoadedKeysUpToIt", 9, juce::ModifierKeys::shiftModifier, left, { 5, 6, 7, 9 }, 9, false },
                       ClickCase { "AltOpensTheKey", 7, juce::ModifierKeys::altModifier, left, { 7 }, 7, true },
                       ClickCase { "MiddleOpensTheKey", 7, none, juce::ModifierKeys::middleButtonModifier, { 7 }, 7, true },
                       ClickCase { "AltOnAnEmptyKey", 3, juce::ModifierKeys::altModifier, left, { 5 }, 5, false }));

TEST_F (KeysOnScreen, CtrlOnOneOfSeveralSelectedKeysTakesItOut)
{
    keyboard().addToSelection (6);
    keyboard().addToSelection (7);
    clickKey (6, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 7 }));
    // With 6 taken out of 5, 6 and 7, the edited loop is 5 and not 7, the key added last.
    EXPECT_EQ (editLoopIndex(), 5);
}

TEST_F (KeysOnScreen, AKeySoundsWhileHeldUnlessTriggerPlayModeKeepsItOn)
{
    auto& trigger = value (6, "trigger");

    // Press and release each get a block of their own, because a trigger follows the mouse only
    // once the engine has rendered.
    sendToKey (6, juce::ModifierKeys (left));
    renderBlock();
    EXPECT_TRUE (trigger.getAsBool()) << "pressed";
    sendToKey (6, juce::ModifierKeys (none));
    renderBlock();
    EXPECT_FALSE (trigger.getAsBool()) << "released";

    instance().getEngine().getDispatcher().getParameter ("master.triggerPlayMode")->getValue()->setFromBool (true);
    // This click includes its release, so a trigger that is still on after the block shows that
    // letting go no longer ends the sound.
    clickKey (6, none);
    renderBlock();
    EXPECT_TRUE (trigger.getAsBool()) << "a click switches it on";
    clickKey (6, none);
    renderBlock();
    EXPECT_FALSE (trigger.getAsBool()) << "and the next one off";
}
TEST_F (KeysOnScreen, AMiddleDragCopiesTheKeyOntoAnother)
{
    // The value marks key 5, so that finding it on key 9 proves the copy. Counting semitones from
    // C1 at key 0, key 5 is F1 and key 9 is A1, the names in the undo text.
    value (5, "gain.xyMode").setFromDouble (0.25);
    dragKeyTo (5, 9, juce::ModifierKeys::middleButtonModifier);

    EXPECT_EQ (instance().getUndoManager().getUndoDescription(), "Copy loop from F1 to A1");
    EXPECT_DOUBLE_EQ (value (9, "gain.xyMode").getAsDouble(), 0.25);
    EXPECT_EQ (selected(), (std::vector<int> { 9 }));
}

TEST_F (KeysOnScreen, APlainDragMovesNoKey)
{
    // The path is that of the middle drag above and only the button differs. The empty undo
    // history also relies on SetUp's direct parameter changes not being recorded there.
    dragKeyTo (5, 9, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (instance().getUndoManager().canUndo());
}
} // namespace
