/*
 * Sends pointer events through the editor's native window to the keys and checks the selection,
 * the edit loop, the screen shown, the information line and the undo history. Mouse buttons travel
 * in the events, while shift, ctrl and alt are really held on the X server, so a click with
 * modifiers first waits for the window to have the focus and hear the keys. Trigger requests take
 * effect when the engine renders, so tests on sound call renderBlock after the pointer events.
 * Event times come from one running clock shared by the helpers.
 */
#include "gui/keys/TwinKeyboardComponent.h"

#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ServerKeys.h"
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
    ScopedPointerAway pointerAway;

    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> (decliningDialogs());
        ASSERT_TRUE (product->openEditorWithoutDemo());

        // A length above zero is what makes a key count as loaded for clicks. No file name is set,
        // which matters to the information line: it stays hidden for these keys until a test names
        // a file.
        for (const int slot : { 5, 6, 7, 9 })
            value (slot, "totalLength").setFromInt (1000);
        keyboard().selectSingleKey (5);
        // Starting on the browser makes a click that opens the loop view visible as a change of
        // screen.
        main().switchToScreen (main().getBrowserScreen(), 0);
        // The window settles before the first event.
        pumpPendingMessages (100);

        // The block size has to match the 512 samples that renderBlock asks for.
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
        // Asks the key for its place at the time of the call, so the point is right whatever the
        // layout; the key has to be on the window.
        auto& key = *keyboard().getKey (slot);
        return key.getPeer()->getComponent().getLocalPoint (&key, key.getLocalBounds().getCentre().toFloat());
    }

    /** A press of the button on one key and a move in steps to the other key, with the button
        held, fed to the window as the windowing system delivers them. */
    void pressAndMove (int fromSlot, int toSlot, juce::ModifierKeys::Flags button)
    {
        auto* peer = keyboard().getPeer();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const auto from = centreOf (fromSlot), to = centreOf (toSlot);
        // First a move onto the key without a button, then the press, so that the press is a
        // change of buttons at a place the pointer has already reached.
        peer->handleMouseEvent (source, from, {}, 0.0f, 0.0f, time += 10);
        peer->handleMouseEvent (source, from, juce::ModifierKeys (button), 1.0f, 0.0f, time += 10);
        // Tenths of the way, so step 10 is the target's centre. The button stays down at the end,
        // which lets a test look at the drag before releaseOn drops it.
        for (int step = 1; step <= 10; ++step)
        {
            peer->handleMouseEvent (source, from + (to - from) * (static_cast<float> (step) / 10.0f), juce::ModifierKeys (button), 1.0f, 0.0f,
                                    time += 20);
            pumpPendingMessages (5);
        }
    }

    /** The release of every button where the pointer is, on the key. */
    void releaseOn (int slot)
    {
        keyboard().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centreOf (slot), {}, 0.0f, 0.0f, time += 10);
        pumpPendingMessages (20);
    }

    void dragKeyTo (int fromSlot, int toSlot, juce::ModifierKeys::Flags button)
    {
        pressAndMove (fromSlot, toSlot, button);
        releaseOn (toSlot);
    }

    /** The pointer moved to the point of the window without a button. */
    void movePointerTo (juce::Point<float> at)
    {
        keyboard().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time += 10);
        pumpPendingMessages (20);
    }

    LoopInfoComponent& loopInfo() const { return main().getLoopInfo(); }
    VendrilLoop* loop (int slot) const { return instance().getEngine().getLoop (slot); }

    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *instance().getEngine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }

    /** Sends a press or a release on the key's centre to the window, as the windowing system does:
        the buttons held afterwards, with the keyboard modifiers. */
    void sendToKey (int slot, juce::ModifierKeys held)
    {
        // Sends one event and does not pump, so a caller can render or send the next event first.
        // Pressure follows the buttons: 1 while one is down, 0 after the release.
        keyboard().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centreOf (slot), held, held.isAnyMouseButtonDown() ? 1.0f : 0.0f,
                                                0.0f, time += 10);
    }

    /** Holds the modifier keys of the flags on the X server while the window has the focus,
        until the window has heard them all; null when the server cannot hold them. */
    std::vector<std::unique_ptr<ScopedServerKey>> holdKeys (juce::ModifierKeys::Flags keys)
    {
        using Modifier = ScopedServerKey::Modifier;
        const juce::ModifierKeys wanted (keys);
        std::vector<std::unique_ptr<ScopedServerKey>> held;
        // JUCE asks the server for the focus only while the window is mapped, which a loaded
        // machine may not have done yet, and a window closed by an earlier test may have left the
        // focus on the root: asked again until the server says the window has it.
        auto& peer = *keyboard().getPeer();
        // Asks for the focus and then reports whether the window has it, so each round of the wait
        // is a fresh request.
        const auto focused = [&peer] {
            peer.grabFocus();
            return peer.isFocused();
        };
        EXPECT_TRUE (pumpMessagesUntil (focused, 2000)) << "the window has the input focus";
        // Flags are tested one by one, so shift and ctrl together hold two keys and no flags hold
        // none. The caller owns the result: letting the vector go lets the keys go.
        for (const auto& [flag, modifier] : { std::pair { juce::ModifierKeys::shiftModifier, Modifier::shift },
                                              std::pair { juce::ModifierKeys::ctrlModifier, Modifier::ctrl },
                                              std::pair { juce::ModifierKeys::altModifier, Modifier::alt } })
            if (wanted.testFlags (flag))
                held.push_back (std::make_unique<ScopedServerKey> (modifier));

        for (const auto& key : held)
            EXPECT_TRUE (key->isHeld());
        // A click sent before this point could reach the key without its modifiers, since the key
        // press travels by way of the server.
        EXPECT_TRUE (untilModifiersAre (wanted)) << "the window hears the keys";
        return held;
    }

    /** Whether JUCE takes the keyboard modifiers to be the wanted ones within two seconds. */
    bool untilModifiersAre (juce::ModifierKeys wanted)
    {
        const auto window = (unsigned long) keyboard().getPeer()->getNativeHandle();
        // Mouse buttons are left out, so a drag in progress does not disturb the answer. The rest
        // has to match exactly: a shift still held would fail a wait for ctrl, and a wait for no
        // modifiers too.
        return pumpWakingWindowUntil (
            window, [wanted] { return juce::ModifierKeys::currentModifiers.withoutMouseButtons() == wanted; }, 2000);
    }

    /** A press and a release of the button on the key's centre through the window, with the
        modifier keys held on the keyboard. */
    void clickKey (int slot, juce::ModifierKeys::Flags keys, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        auto held = holdKeys (keys);
        sendToKey (slot, juce::ModifierKeys());
        sendToKey (slot, juce::ModifierKeys (button));
        sendToKey (slot, juce::ModifierKeys());
        pumpPendingMessages (20);
        // The keys have to be let go before the wait below, which asks for no modifiers at all.
        // Without that wait the next click could still be taken for one with ctrl or alt.
        held.clear();
        EXPECT_TRUE (untilModifiersAre (juce::ModifierKeys())) << "the window hears the keys let go";
    }

    /** One block of the engine, which carries out the keys' trigger requests. */
    void renderBlock()
    {
        juce::AudioBuffer<float> block (VendrilEngine::numOutputChannels, 512);
        // The whole buffer is asked for: 512 samples from sample 0.
        output().getNextAudioBlock ({ &block, 0, 512 });
    }

    // A copy of the keyboard's list in its own order, so a comparison checks the order of the keys
    // as well as which they are.
    std::vector<int> selected() const { return { keyboard().getSelectedKeys().begin(), keyboard().getSelectedKeys().end() }; }
    int editLoopIndex() const { return keyboard().getEditLoopIndexParameter()->getValue()->getAsInt(); }

    // Declared before the product, so it is destroyed after it.
    ScopedHome home;
    std::unique_ptr<InProcessProduct> product;
    juce::AudioSource& output() const { return *instance().getEngine().getAudioSource(); }
    juce::int64 time = juce::Time::currentTimeMillis();
};

struct KeyClickCase
{
    const char* name;
    int slot;
    // keys are the modifiers held on the keyboard, button the mouse button pressed; the remaining
    // fields are what is expected after the click, starting from key 5 selected alone on the
    // browser screen.
    juce::ModifierKeys::Flags keys, button;
    std::vector<int> selection;
    int editLoop;
    bool opensLoopView;
};

std::ostream& operator<< (std::ostream& out, const KeyClickCase& c)
{
    return out << c.name;
}

class ClickOnKey : public KeysOnScreen, public ::testing::WithParamInterface<KeyClickCase>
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

// Key 3 is the empty one, and its rows expect {5}, edit loop 5 and no change of screen, whatever
// the modifier or button. The shift row runs from 5 to 9 and yields 5, 6, 7 and 9, because key 8
// holds nothing.
INSTANTIATE_TEST_SUITE_P (
    KeyClicks, ClickOnKey,
    ::testing::Values (KeyClickCase { "PlainOnALoadedKey", 6, none, left, { 6 }, 6, false }, KeyClickCase { "PlainOnAnEmptyKey", 3, none, left, { 5 }, 5, false },
                       KeyClickCase { "CtrlAddsAKey", 7, juce::ModifierKeys::ctrlModifier, left, { 5, 7 }, 7, false },
                       KeyClickCase { "CtrlOnTheOnlySelectedKeyKeepsIt", 5, juce::ModifierKeys::ctrlModifier, left, { 5 }, 5, false },
                       KeyClickCase { "CtrlOnAnEmptyKey", 3, juce::ModifierKeys::ctrlModifier, left, { 5 }, 5, false },
                       KeyClickCase { "ShiftAddsTheLoadedKeysUpToIt", 9, juce::ModifierKeys::shiftModifier, left, { 5, 6, 7, 9 }, 9, false },
                       KeyClickCase { "AltOpensTheKey", 7, juce::ModifierKeys::altModifier, left, { 7 }, 7, true },
                       KeyClickCase { "MiddleOpensTheKey", 7, none, juce::ModifierKeys::middleButtonModifier, { 7 }, 7, true },
                       KeyClickCase { "AltOnAnEmptyKey", 3, juce::ModifierKeys::altModifier, left, { 5 }, 5, false },
                       KeyClickCase { "MiddleOnAnEmptyKey", 3, none, juce::ModifierKeys::middleButtonModifier, { 5 }, 5, false },
                       KeyClickCase { "RightOnAnEmptyKey", 3, none, juce::ModifierKeys::rightButtonModifier, { 5 }, 5, false }));

TEST_F (KeysOnScreen, CtrlOnOneOfSeveralSelectedKeysTakesItOut)
{
    keyboard().addToSelection (6);
    keyboard().addToSelection (7);
    // With 5, 6 and 7 selected, ctrl on 6 takes it out. The edit loop is then expected at 5, the
    // first of those left, not at 7, the last one added.
    clickKey (6, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 7 }));
    EXPECT_EQ (editLoopIndex(), 5);
}

TEST_F (KeysOnScreen, AKeySoundsWhileHeldUnlessTriggerPlayModeKeepsItOn)
{
    auto& trigger = value (6, "trigger");

    sendToKey (6, juce::ModifierKeys (left));
    // The press is a request which the engine carries out in its next block; reading the trigger
    // without rendering would show the old state.
    renderBlock();
    EXPECT_TRUE (trigger.getAsBool()) << "pressed";
    sendToKey (6, juce::ModifierKeys (none));
    renderBlock();
    EXPECT_FALSE (trigger.getAsBool()) << "released";

    // From here a press and release together act as a switch, so the trigger has to outlast the
    // release inside clickKey.
    instance().getEngine().getDispatcher().getParameter ("master.triggerPlayMode")->getValue()->setFromBool (true);
    clickKey (6, none);
    renderBlock();
    EXPECT_TRUE (trigger.getAsBool()) << "a click switches it on";
    clickKey (6, none);
    renderBlock();
    EXPECT_FALSE (trigger.getAsBool()) << "and the next one off";
}
TEST_F (KeysOnScreen, AMiddleDragCopiesTheKeyOntoAnother)
{
    value (5, "gain.xyMode").setFromDouble (0.25);
    // Key 9 gets a file name because the information line is visible for keys with a sample file
    // only, and the test wants to see it during the drag.
    value (9, "fileName").setFromString ("vendril:Bank/Keys/Sub/chord.wav");
    // Stops short of the release, so the highlight and the line can be checked while the drag
    // hovers over key 9.
    pressAndMove (5, 9, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (keyboard().getKey (9)->isDropHighlighted());
    EXPECT_EQ (loopInfo().getLoop(), loop (9)) << "the line names the key the drag is over";
    EXPECT_TRUE (loopInfo().isVisible());

    releaseOn (9);
    // Key names count semitones from C: 5 is F and 9 is A, both in octave 1.
    EXPECT_EQ (instance().getUndoManager().getUndoDescription(), "Copy loop from F1 to A1");
    EXPECT_DOUBLE_EQ (value (9, "gain.xyMode").getAsDouble(), 0.25);
    EXPECT_EQ (selected(), (std::vector<int> { 9 }));
    EXPECT_FALSE (keyboard().getKey (9)->isDropHighlighted());
}

/** A key drag as the user makes it: with alt held on the keyboard and the left button, or with
    the middle button. */
struct KeyDragGesture
{
    const char* name;
    // When true, alt is held on the X server for the whole drag; the button alone makes the
    // gesture otherwise.
    bool altHeld;
    juce::ModifierKeys::Flags button;
};

std::ostream& operator<< (std::ostream& out, const KeyDragGesture& c)
{
    return out << c.name;
}

class KeyDrag : public KeysOnScreen, public ::testing::WithParamInterface<KeyDragGesture>
{
};

TEST_P (KeyDrag, CopiesTheSelectionOntoTheKeysFromTheTargetAsOneUndoableTransaction)
{
    const auto& c = GetParam();
    // Gives the keys 0.625, 0.75, 0.875 and 1.0, so a copied value tells which key it came from.
    for (const int slot : { 5, 6, 7, 8 })
        value (slot, "gain.xyMode").setFromDouble (0.125 * slot);
    keyboard().addToSelection (6);
    keyboard().addToSelection (7);

    {
        // The block bounds how long alt is held: the key goes up when this vector is destroyed,
        // after the release of the button.
        const auto held = holdKeys (c.altHeld ? juce::ModifierKeys::altModifier : juce::ModifierKeys::noModifiers);
        dragKeyTo (5, 6, c.button);
    }
    pumpPendingMessages (20);

    // Three loops dropped from key 6 fill 6 to 8, which are F#1 to G#1. The two spaces before "to"
    // belong to the expected text.
    EXPECT_EQ (instance().getUndoManager().getUndoDescription(), "Copy 3 loops  to F#1-G#1");
    // Source 5 to 7 and target 6 to 8 overlap, so the copy has to work from the values before the
    // drag: key 7 must get 0.75 from key 6. Copying one by one in place would pass 0.625 on to all
    // three.
    for (const int slot : { 6, 7, 8 })
        EXPECT_DOUBLE_EQ (value (slot, "gain.xyMode").getAsDouble(), 0.125 * (slot - 1)) << slot;
    EXPECT_EQ (selected(), (std::vector<int> { 6, 7, 8 }));

    // A single undo has to restore the four keys, key 5 included, which also shows that the source
    // was left as it was.
    ASSERT_TRUE (instance().getUndoManager().undo());
    for (const int slot : { 5, 6, 7, 8 })
        EXPECT_DOUBLE_EQ (value (slot, "gain.xyMode").getAsDouble(), 0.125 * slot) << slot;
}

INSTANTIATE_TEST_SUITE_P (KeyDrags, KeyDrag,
                          ::testing::Values (KeyDragGesture { "AltAndLeftButton", true, juce::ModifierKeys::leftButtonModifier },
                                             KeyDragGesture { "MiddleButton", false, juce::ModifierKeys::middleButtonModifier }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (KeysOnScreen, TheInformationLineNamesTheTargetOfADragUntilItLeavesOrDrops)
{
    const juce::DragAndDropTarget::SourceDetails details (juce::var ("vendril:Bank/Drums/Sub/beat.wav"), nullptr, {});
    value (4, "fileName").setFromString ("vendril:Bank/Bass/Sub/line.wav");
    auto& target = *keyboard().getKey (4);

    // The target's drag methods are called directly, without a pointer, to look at the line after
    // each stage by itself.
    target.itemDragEnter (details);
    EXPECT_EQ (loopInfo().getLoop(), loop (4));
    EXPECT_TRUE (loopInfo().isVisible());
    target.itemDragExit (details);
    EXPECT_EQ (loopInfo().getLoop(), nullptr);

    target.itemDragEnter (details);
    // No itemDragExit follows a drop, so the drop has to clear the line by itself.
    target.itemDropped (details);
    EXPECT_EQ (loopInfo().getLoop(), nullptr);
    EXPECT_FALSE (loopInfo().isVisible());
    EXPECT_EQ (value (4, "fileName").getAsString(), "vendril:Bank/Drums/Sub/beat.wav");
}

TEST_F (KeysOnScreen, TheInformationLineNamesTheLoadedKeyUnderThePointer)
{
    value (6, "fileName").setFromString ("vendril:Bank/Drums/Sub/beat.wav");
    EXPECT_FALSE (loopInfo().isVisible());

    movePointerTo (centreOf (6));
    EXPECT_EQ (loopInfo().getLoop(), loop (6));
    EXPECT_TRUE (loopInfo().isVisible());

    movePointerTo (centreOf (3));
    // The line is given the loop under the pointer even when it has no file; what the empty file
    // name changes is whether the line is visible.
    EXPECT_EQ (loopInfo().getLoop(), loop (3));
    EXPECT_FALSE (loopInfo().isVisible()) << "a key without a sample file";

    movePointerTo (centreOf (6));
    // The window's corner, away from the keys, so the line has to let go of key 6.
    movePointerTo ({ 2.0f, 2.0f });
    EXPECT_EQ (loopInfo().getLoop(), nullptr);
    EXPECT_FALSE (loopInfo().isVisible());
}

TEST_F (KeysOnScreen, AClickOnTheGainLabelRestoresTheMasterVolumeAlsoAfterASecondConnect)
{
    auto& gain = *instance().getEngine().getDispatcher().getParameter ("master.gainDb");
    gain.getValue()->setFromDouble (-12.0);
    // The output bus box lies over the label while multiple outputs are active.
    VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (true);
    pumpPendingMessages (60);
    juce::Component* label = nullptr;
    // The gain slider has the same name as the label, so the cast decides which of the two
    // children is taken.
    for (auto* child : main().getKeyAssignmentArea().getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr && child->getName() == "master.gainDb")
            label = child;
    ASSERT_NE (label, nullptr);

    clickThroughPeer (*label, label->getLocalBounds().getCentre());
    pumpPendingMessages (20);
    EXPECT_DOUBLE_EQ (gain.getValue()->getAsDouble(), gain.getDefaultValue()->getAsDouble());
    // Makes sure the default differs from the -12 set above; otherwise the check before it would
    // hold without any click.
    EXPECT_NE (gain.getDefaultValue()->getAsDouble(), -12.0);

    // A new binding replaces the label's click listener; the old one is gone with it.
    const auto connector = instance().getGuiHolder().makeComponentConnector (instance());
    // Connects the area a second time in the same window. The gain is moved away again below, so a
    // click that reached no listener would leave it at -6 and fail.
    main().getKeyAssignmentArea().connect (*connector, instance());
    gain.getValue()->setFromDouble (-6.0);
    clickThroughPeer (*label, label->getLocalBounds().getCentre());
    pumpPendingMessages (20);
    EXPECT_DOUBLE_EQ (gain.getValue()->getAsDouble(), gain.getDefaultValue()->getAsDouble());
}

TEST_F (KeysOnScreen, TheGuiHolderSelectsAKeyAloneOnTheKeyboard)
{
    keyboard().addToSelection (6);
    // Key 6 has to drop out of the selection, although the key asked for is already part of it.
    instance().getGuiHolder().selectSingleKey (instance().getEngine(), 5);
    EXPECT_EQ (selected(), (std::vector<int> { 5 }));
    EXPECT_EQ (editLoopIndex(), 5);
}

struct BoxChoice
{
    const char* box;
    const char* loopParameter;
    int item;
};

std::ostream& operator<< (std::ostream& out, const BoxChoice& c)
{
    return out << c.box;
}

class ChooseInBox : public KeysOnScreen, public ::testing::WithParamInterface<BoxChoice>
{
protected:
    /** The window of the box's open menu: any window on the desktop other than the editor. */
    juce::Component* findMenuWindow() const
    {
        auto& desktop = juce::Desktop::getInstance();
        // Takes the first showing window that is not the editor, so no other window may be open
        // when this is called. Null means that no menu is up, which the test also uses to see the
        // menu close.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != product->getEditor() && window->isShowing())
                return window;
        return nullptr;
    }
};

TEST_P (ChooseInBox, AnItemChosenThroughTheWindowReachesEverySelectedKey)
{
    const auto& c = GetParam();
    // With realtime stretching off, multiple outputs are active and the output bus box is visible;
    // the click needs it on screen.
    VendrilSettings::getInstance()->getEnableMasterRealtimeStretchingParameter()->getValue()->setFromBool (false);
    keyboard().addToSelection (6);
    keyboard().addToSelection (7);
    pumpPendingMessages (60);

    juce::ComboBox* box = nullptr;
    for (auto* child : main().getKeyAssignmentArea().getChildren())
        if (child->getName() == c.box)
            box = dynamic_cast<juce::ComboBox*> (child);
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (box->isShowing());

    // The right end of the box, its arrow, opens the menu also where the text can be edited;
    // the menu's keys then walk from the item shown to the one wanted.
    clickThroughPeer (*box, { box->getWidth() - 4, box->getHeight() / 2 });
    juce::Component* menu = nullptr;
    // The menu opens in a window of its own some time after the click, so it is awaited, and the
    // pointer to it is kept for the key presses.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (menu = findMenuWindow()) != nullptr; }, 2000)) << "the box opens its menu";
    pumpPendingMessages (100);
    // One press of the down key a step: from item 0 to item 3 takes three, and a box with nothing
    // chosen (-1) needs one more to reach the first item. It walks downwards only, so the item
    // shown must not lie after the one wanted.
    for (int item = box->getSelectedItemIndex(); item < c.item; ++item)
    {
        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        pumpPendingMessages (30);
    }
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The choice is delivered as the menu goes away, so the parameters are read after it has
    // closed and the messages have been handled.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenuWindow() == nullptr; }, 2000)) << "the menu closes";
    pumpPendingMessages (60);

    auto& dispatcher = instance().getEngine().getDispatcher();
    // Looks the value up by the item's index in the choices of loop 7, one of the selected keys,
    // so no value has to be written into the test.
    const auto chosen = dispatcher.getParameter ("loop7." + juce::String (c.loopParameter))->getChoices()->get (c.item)->getAsDouble();
    for (const int slot : { 5, 6, 7 })
        EXPECT_DOUBLE_EQ (dispatcher.getParameter ("loop" + juce::String (slot) + "." + c.loopParameter)->getValue()->getAsDouble(), chosen) << slot;
    EXPECT_NE (dispatcher.getParameter ("loop8." + juce::String (c.loopParameter))->getValue()->getAsDouble(), chosen) << "a key not selected";
}

INSTANTIATE_TEST_SUITE_P (KeyAreaBoxes, ChooseInBox,
                          ::testing::Values (BoxChoice { "editLoop.audibleBpm", "relativeBpm", 6 }, BoxChoice { "editLoop.outputBus", "outputBus", 3 }),
                          [] (const auto& testCase) { return std::string (testCase.param.loopParameter); });

TEST_F (KeysOnScreen, APlainDragMovesNoKey)
{
    // The left button without alt is the gesture for playing and selecting; an empty undo history
    // shows that no loop was copied onto key 9.
    dragKeyTo (5, 9, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (instance().getUndoManager().canUndo());
}
} // namespace
