/*
 * Checks the keyboard component by itself, from geometry and stacking order to selection, mapping
 * mode, colours and painted pixels. Bounds follow from a size alone, so those cases need no
 * player; the other tests share a keyboard connected to an instance with an empty library.
 * Selection and edit loop index drive each other: selecting a key sets the index at once, while a
 * change of the index reaches the selection through the message loop. Loaded and busy slots are
 * imitated by setting engine parameters directly.
 */
#include "gui/editor/keys/TwinKeyboardComponent.h"

#include "player/instance/VendrilPlayerInstance.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

//==================================================================================================

struct KeyBoundsCase
{
    // The size is that of the whole keyboard; key is the slot whose rectangle is expected.
    int width, height, key;
    juce::Rectangle<int> bounds;
};

std::ostream& operator<< (std::ostream& out, const KeyBoundsCase& c)
{
    return out << "key " << c.key << " of " << c.width << "x" << c.height;
}

class KeyBounds : public ::testing::TestWithParam<KeyBoundsCase>
{
};

TEST_P (KeyBounds, LayTwoRowsOfTwentyOneWhiteKeysWithBlackKeysOnTheirEdges)
{
    const auto& c = GetParam();
    // A 1-pixel margin leaves 210 x 100 of 212 x 102. Slot 35 is the 21st white key of the lower
    // row, so its left edge is 1 + 20 * 10 = 201, and slot 36 starts over at x = 1 in the upper
    // row. Black key 1 is 7 wide from x = 8 and so spans the edge at 11 between its white
    // neighbours. Comparing as text makes a mismatch readable.
    EXPECT_EQ (TwinKeyboardComponent::getKeyBounds (c.key, c.width, c.height).toString(), c.bounds.toString());
}

// 212 x 102: white keys 10 wide, rows 50 high. 1000 x 81: white keys 998 / 21 wide, rows of 79
// (the lower one takes the odd pixel).
INSTANTIATE_TEST_SUITE_P (TwinKeyboard, KeyBounds,
                          ::testing::Values (KeyBoundsCase { 212, 102, 0, { 1, 51, 10, 50 } }, KeyBoundsCase { 212, 102, 1, { 8, 51, 7, 30 } },
                                             KeyBoundsCase { 212, 102, 35, { 201, 51, 10, 50 } }, KeyBoundsCase { 212, 102, 36, { 1, 1, 10, 50 } },
                                             KeyBoundsCase { 212, 102, 71, { 201, 1, 10, 50 } }, KeyBoundsCase { 1000, 81, 0, { 1, 40, 48, 40 } },
                                             KeyBoundsCase { 1000, 81, 1, { 33, 40, 33, 24 } }, KeyBoundsCase { 1000, 81, 35, { 951, 40, 48, 40 } },
                                             KeyBoundsCase { 1000, 81, 36, { 1, 1, 48, 39 } }, KeyBoundsCase { 1000, 81, 71, { 951, 1, 48, 39 } }));

//==================================================================================================

/** A keyboard connected to a player instance without soundbanks. */
class TwinKeyboard : public ::testing::Test
{
protected:
    TwinKeyboard()
    {
        keyboard.connect (*instance);
        // The key bounds and the pixel positions in the tests below depend on this size.
        keyboard.setSize (1000, 81);
    }

    VendrilEngine& engine() const { return instance->getEngine(); }
    int editLoopIndex() const { return keyboard.getEditLoopIndexParameter()->getValue()->getAsInt(); }
    // The two iterators must belong to one container, so this relies on getSelectedKeys() not
    // returning a copy.
    std::vector<int> selected() const { return { keyboard.getSelectedKeys().begin(), keyboard.getSelectedKeys().end() }; }
    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *engine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }

    /** The key painted alone, as the screen would show it. */
    juce::Image paintKey (int slot) const
    {
        // A snapshot of the key's own component leaves out the black keys that overlap it on the
        // keyboard, and its pixels are counted from the key's own corner.
        auto& key = *keyboard.getKey (slot);
        return key.createComponentSnapshot (key.getLocalBounds());
    }

    // The keyboard is declared last and so destroyed first, while the instance it is connected to
    // and JUCE still exist.
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPlayerInstance::Ptr instance { new VendrilPlayerInstance (nullptr, [] { return std::make_unique<EmptySampleLibrary>(); }) };
    TwinKeyboardComponent keyboard;
};

TEST_F (TwinKeyboard, HasOneKeyOfTheRightKindPerSlotWithBlackKeysOnTop)
{
    ASSERT_EQ (keyboard.getNumChildComponents(), TwinKeyboardComponent::numKeys);
    for (int slot = 0; slot < TwinKeyboardComponent::numKeys; ++slot)
    {
        auto* key = keyboard.getKey (slot);
        EXPECT_EQ (key->isWhiteKey(), ! TwinKeyboardComponent::isBlackKeySlot (slot)) << slot;
        EXPECT_EQ (key->getBounds(), TwinKeyboardComponent::getKeyBounds (slot, 1000, 81)) << slot;
    }
    // JUCE paints children in index order, later ones on top, so the highest white index must be
    // below the lowest black one. The start values lie outside the range of indices, so the first
    // key of each kind replaces them.
    int lastWhite = -1, firstBlack = TwinKeyboardComponent::numKeys;
    for (int slot = 0; slot < TwinKeyboardComponent::numKeys; ++slot)
    {
        const int order = keyboard.getIndexOfChildComponent (keyboard.getKey (slot));
        if (keyboard.getKey (slot)->isWhiteKey())
            lastWhite = std::max (lastWhite, order);
        else
            firstBlack = std::min (firstBlack, order);
    }
    EXPECT_LT (lastWhite, firstBlack) << "black keys lie over the white ones";
    EXPECT_EQ (keyboard.getMappingModeParameter().getValue()->getAsString(), "Copy");
}

TEST_F (TwinKeyboard, TheSelectionKeepsItsOrderAndTheEditLoopFollowsIt)
{
    keyboard.selectSingleKey (5);
    EXPECT_EQ (selected(), (std::vector<int> { 5 }));
    EXPECT_EQ (editLoopIndex(), 5);

    keyboard.addToSelection (9);
    keyboard.addToSelection (2);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 9, 2 }));
    EXPECT_EQ (editLoopIndex(), 2);

    // Adding a selected key again leaves its place in the order alone but still makes it the edit
    // loop.
    keyboard.addToSelection (5);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 9, 2 })) << "never twice";
    EXPECT_EQ (editLoopIndex(), 5);

    keyboard.removeFromSelection (9);
    EXPECT_TRUE (keyboard.isKeySelected (2));
    EXPECT_FALSE (keyboard.isKeySelected (9));
    // Slots end at 71, so 72 is ignored.
    keyboard.addToSelection (72);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 2 }));

    // Clearing the selection leaves the edit loop where it was, at 5.
    keyboard.selectSingleKey (-1);
    EXPECT_TRUE (selected().empty());
    EXPECT_EQ (editLoopIndex(), 5);

    // An edit loop chosen elsewhere becomes the selection.
    keyboard.getEditLoopIndexParameter()->getValue()->setFromInt (12);
    // The index change arrives through the message loop, so the selection has to be waited for
    // here, unlike above.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selected() == std::vector<int> { 12 }; }));
}

TEST_F (TwinKeyboard, TheFirstEmptyLoopIsTheLowestSlotWithoutASample)
{
    EXPECT_EQ (keyboard.findFirstEmptyLoop(), engine().getLoop (0));
    // A nonzero totalLength is enough to mark a slot as filled, so no sample has to be loaded.
    value (0, "totalLength").setFromInt (1000);
    value (1, "totalLength").setFromInt (1000);
    EXPECT_EQ (keyboard.findFirstEmptyLoop(), engine().getLoop (2));
}

TEST_F (TwinKeyboard, SetsTheMappingModeByChoice)
{
    const char* const modes[] = { "Copy", "Move", "Chromatic", "Slices" };
    // The mode starts as Copy, so beginning with 2 makes each step a real change; a leading 0
    // would pass even if the call did nothing.
    for (int choice : { 2, 3, 1, 0 })
    {
        keyboard.setMappingMode (choice);
        EXPECT_EQ (keyboard.getMappingModeParameter().getValue()->getAsString(), modes[choice]);
    }
}

//==================================================================================================

struct ColourCase
{
    int slot; // 0 is a white key, 1 a black one
    bool trigger, playing, mouseOver, hasSample;
    // Expected colours as ARGB, in the order in which getKeyColours() fills them in.
    juce::uint32 top, bottom;
};

std::ostream& operator<< (std::ostream& out, const ColourCase& c)
{
    return out << (c.slot == 0 ? "white" : "black") << (c.trigger ? " trigger" : "") << (c.playing ? " playing" : "")
               << (c.mouseOver ? " pointed at" : "") << (c.hasSample ? " loaded" : " empty");
}

// Unlike the bounds, the colours are asked of a key object, so these cases need the connected
// keyboard.
class KeyColours : public TwinKeyboard, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P (KeyColours, FollowTheKeysKindAndState)
{
    // Trigger and playing together give the full orange at the bottom, one of them alone the
    // brightened one. With neither, the key's kind and its sample decide, and pointing at an empty
    // white key darkens just the bottom colour.
    const auto& c = GetParam();
    juce::Colour top, bottom;
    // The state is passed in and not read from the engine, so nothing has to be loaded or pumped.
    // The two literal false arguments stay the same in all the cases.
    keyboard.getKey (c.slot)->getKeyColours (top, bottom, c.trigger, c.playing, false, c.mouseOver, false, c.hasSample);
    EXPECT_EQ (top.toString(), juce::Colour (c.top).toString());
    EXPECT_EQ (bottom.toString(), juce::Colour (c.bottom).toString());
}

// The orange FFFF5C00 brightened by 0.4 is FFFF8A48; FF222222 darkened by 0.2 is FF1C1C1C.
INSTANTIATE_TEST_SUITE_P (TwinKeyboard, KeyColours,
                          ::testing::Values (ColourCase { 0, true, false, false, true, 0xff000000, 0xffff8a48 },
                                             ColourCase { 0, true, true, false, true, 0xff000000, 0xffff5c00 },
                                             ColourCase { 0, false, false, false, true, 0xff000000, 0xff000000 },
                                             ColourCase { 0, false, false, false, false, 0xff1b1b1b, 0xff222222 },
                                             ColourCase { 0, false, false, true, false, 0xff1b1b1b, 0xff1c1c1c },
                                             ColourCase { 1, false, true, false, false, 0xff000000, 0xffff8a48 },
                                             ColourCase { 1, true, true, false, true, 0xff000000, 0xffff5c00 },
                                             ColourCase { 1, false, false, false, true, 0xffa3a3a3, 0xffffffff },
                                             ColourCase { 1, false, false, false, false, 0xff484848, 0xff666666 }));

//==================================================================================================

TEST_F (TwinKeyboard, KeysPaintTheirStateFrameAndBusyBar)
{
    // An empty white key: dark from its top; its outline too.
    const auto empty = paintKey (0);
    EXPECT_EQ (empty.getPixelAt (empty.getWidth() / 2, 1).toString(), "ff1b1b1b");
    EXPECT_EQ (empty.getPixelAt (empty.getWidth() / 2, 0).toString(), "ff1b1b1b");

    // A selected key: a 4-pixel frame in the dim orange inside a 1-pixel background edge.
    keyboard.selectSingleKey (2);
    const auto selectedKey = paintKey (2);
    // Half the height keeps clear of the frame's top and bottom edges, so x alone decides which
    // part is hit.
    EXPECT_EQ (selectedKey.getPixelAt (0, selectedKey.getHeight() / 2).toString(), "ff0d0d0d");
    for (const int x : { 1, 2 })
        EXPECT_EQ (selectedKey.getPixelAt (x, selectedKey.getHeight() / 2).toString(), "ffb64100") << x;

    // A busy key: its status bar.
    value (4, "loading").setFromBool (true);
    // No messages are pumped between setting the flag and painting, so the paint has to see the
    // new value right away.
    const auto busy = paintKey (4);
    // Key 4 lies in the lower row, which is 40 pixels high, so the pixel is read at y = 36.
    EXPECT_EQ (busy.getPixelAt (busy.getWidth() / 2, juce::roundToInt (0.9 * busy.getHeight())).toString(), "ff676767");
    // The same spot on an idle key must differ, or the match above would say nothing about the
    // busy state.
    EXPECT_NE (empty.getPixelAt (empty.getWidth() / 2, juce::roundToInt (0.9 * empty.getHeight())).toString(), "ff676767");
}
} // namespace
