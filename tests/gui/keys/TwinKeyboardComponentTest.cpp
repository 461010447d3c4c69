/*
 * Checks the two-row keyboard of 72 keys: its layout, selection, key colours and painting, and
 * what a drop on a key does. Layout is asked of static functions; the rest runs on a TwinKeyboard
 * fixture, which connects the component to a player instance over a small test library. Drops call
 * the key's drag target methods directly, in the order of a real drag. Results are read back from
 * the loops' parameters, the selection, the highlighted keys and the undo manager.
 */
#include "gui/keys/TwinKeyboardComponent.h"

#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/MainComponentRelease.h"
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

// In 212 x 102, key 35 is the 21st white key of the lower row, so it starts at 1 + 20 * 10 = 201,
// and key 36 begins the upper row at the left again. Black key 1 straddles the edge at x = 11,
// from 8 to 15, and is 30 of the row's 50 pixels high.
TEST_P (KeyBounds, LayTwoRowsOfTwentyOneWhiteKeysWithBlackKeysOnTheirEdges)
{
    const auto& c = GetParam();
    // Compared as text so that a failure prints the four numbers.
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

/** A library without soundbanks whose one userbank has its loop 3 only, with "gain.xyMode" 0.75;
    it answers 0 for any other loop, as the library does. */
class OneUserbankLibrary final : public EmptySampleLibrary
{
public:
    // Adds one loop index per URL, in the order of the URLs:
    // "usersample:Bank/3|usersample:Bank/9", once split, gives 3 and 0. The state also has a row
    // for loop 0, with a value of its own, so that 0 as the answer for a missing loop can be told
    // from a real loop 3.
    juce::String resolveUserbankUrl (const juce::StringArray& urls, juce::Array<int>& loops) override
    {
        for (const auto& url : urls)
            loops.add (url.endsWith ("/3") ? 3 : 0);
        return R"(<state><c prefix="engine"><p name="loop3.gain.xyMode" value="0.75"/><p name="loop0.gain.xyMode" value="0.5"/></c></state>)";
    }
};

/** A keyboard connected to a player instance without soundbanks, over the library the factory
    makes (null: the library in the user's data folder). */
class TwinKeyboard : public ::testing::Test
{
protected:
    explicit TwinKeyboard (const VendrilPlayerInstance::LibraryFactory& makeLibrary = [] { return std::make_unique<OneUserbankLibrary>(); })
        : instance (new VendrilPlayerInstance (nullptr, makeLibrary))
    {
        keyboard.connect (*instance);
        keyboard.setSize (1000, 81);
    }

    VendrilEngine& engine() const { return instance->getEngine(); }
    int editLoopIndex() const { return keyboard.getEditLoopIndexParameter()->getValue()->getAsInt(); }
    std::vector<int> selected() const { return { keyboard.getSelectedKeys().begin(), keyboard.getSelectedKeys().end() }; }
    // The live value of a loop's parameter, for reading and for setting. The slot and the name
    // must exist, since each step is dereferenced at once.
    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        return *engine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }

    /** The key painted alone, as the screen would show it. */
    juce::Image paintKey (int slot) const
    {
        // The snapshot takes the key's own coordinates, so pixel 0, 0 is its top left corner
        // wherever it lies on the keyboard, and no window is needed.
        auto& key = *keyboard.getKey (slot);
        return key.createComponentSnapshot (key.getLocalBounds());
    }

    juce::UndoManager& undoManager() const { return instance->getUndoManager(); }

    std::vector<int> highlighted() const
    {
        std::vector<int> keys;
        for (int slot = 0; slot < TwinKeyboardComponent::numKeys; ++slot)
            if (keyboard.getKey (slot)->isDropHighlighted())
                keys.push_back (slot);
        return keys;
    }

    /** A drag of the text, or of the key, entering the target key and dropped there. */
    std::vector<int> drop (int targetKey, const juce::var& description, juce::Component* source = nullptr)
    {
        const juce::DragAndDropTarget::SourceDetails details (description, source, {});
        auto& target = *keyboard.getKey (targetKey);
        EXPECT_TRUE (target.isInterestedInDragSource (details));
        target.itemDragEnter (details);
        // Read between entering and dropping, because the drop puts all the highlights out.
        const auto lit = highlighted();
        target.itemDropped (details);
        EXPECT_TRUE (highlighted().empty());
        return lit;
    }

    // The order of these members matters: they are built from the top and destroyed from the
    // bottom. So the keyboard goes before the instance it is connected to, and the JUCE set-up
    // outlives both.
    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    VendrilPlayerInstance::Ptr instance;
    MainComponentRelease mainComponentRelease { *instance };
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
    // Start values beyond either end, so that the first key of each kind replaces them.
    int lastWhite = -1, firstBlack = TwinKeyboardComponent::numKeys;
    for (int slot = 0; slot < TwinKeyboardComponent::numKeys; ++slot)
    {
        // JUCE draws children in the order of their index, so a higher one lies in front. It is
        // enough that the highest white index is below the lowest black one.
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

    // Adding a key that is already selected keeps its place in the order but still makes it the
    // edit loop.
    keyboard.addToSelection (5);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 9, 2 })) << "never twice";
    EXPECT_EQ (editLoopIndex(), 5);

    keyboard.removeFromSelection (9);
    EXPECT_TRUE (keyboard.isKeySelected (2));
    EXPECT_FALSE (keyboard.isKeySelected (9));
    // 72 is one past the last slot and is ignored.
    keyboard.addToSelection (72);
    EXPECT_EQ (selected(), (std::vector<int> { 5, 2 }));

    // -1 names no key and so clears the selection, while the edit loop stays at the last key it
    // had.
    keyboard.selectSingleKey (-1);
    EXPECT_TRUE (selected().empty());
    EXPECT_EQ (editLoopIndex(), 5);

    // An edit loop chosen elsewhere becomes the selection.
    keyboard.getEditLoopIndexParameter()->getValue()->setFromInt (12);
    // This way round the selection follows through the message loop, so messages must run before
    // it can be checked; the calls above take effect at once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selected() == std::vector<int> { 12 }; }));
}

TEST_F (TwinKeyboard, TheFirstEmptyLoopIsTheLowestSlotWithoutASample)
{
    EXPECT_EQ (keyboard.findFirstEmptyLoop(), engine().getLoop (0));
    // A length above 0 is enough for a loop to count as filled; no file name is set here.
    value (0, "totalLength").setFromInt (1000);
    value (1, "totalLength").setFromInt (1000);
    EXPECT_EQ (keyboard.findFirstEmptyLoop(), engine().getLoop (2));
}

TEST_F (TwinKeyboard, SetsTheMappingModeByChoice)
{
    const char* const modes[] = { "Copy", "Move", "Chromatic", "Slices" };
    // Starts from "Copy", choice 0, and goes through the choices so that each step is a change of
    // mode, including the one back to 0.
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
    // Trigger alone gives a white key the bright orange, and playing alone gives it to a black
    // key; both together give the plain orange. Without either, a loaded white key is black and a
    // loaded black key runs from grey to white, while empty keys of both kinds are dark grey.
    bool trigger, playing, mouseOver, hasSample;
    juce::uint32 top, bottom;
};

std::ostream& operator<< (std::ostream& out, const ColourCase& c)
{
    return out << (c.slot == 0 ? "white" : "black") << (c.trigger ? " trigger" : "") << (c.playing ? " playing" : "")
               << (c.mouseOver ? " pointed at" : "") << (c.hasSample ? " loaded" : " empty");
}

class KeyColours : public TwinKeyboard, public ::testing::WithParamInterface<ColourCase>
{
};

// The brightened green part is 255 - (255 - 92) / 1.4 = 138, or 8A, and the blue one 255 - 255 /
// 1.4 = 72, or 48. Darkening divides instead: 34 / 1.2 = 28, or 1C.
TEST_P (KeyColours, FollowTheKeysKindAndState)
{
    const auto& c = GetParam();
    juce::Colour top, bottom;
    // The third and fifth flags stay false in all cases. The two colours come back through the
    // references.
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
    // Read at half height, away from the corners, so that only the left edge and the frame are
    // met.
    EXPECT_EQ (selectedKey.getPixelAt (0, selectedKey.getHeight() / 2).toString(), "ff0d0d0d");
    for (const int x : { 1, 2 })
        EXPECT_EQ (selectedKey.getPixelAt (x, selectedKey.getHeight() / 2).toString(), "ffb64100") << x;

    // A busy key: its status bar.
    value (4, "loading").setFromBool (true);
    const auto busy = paintKey (4);
    // Keys 0 and 4 are both white keys of the lower row, 40 pixels high, so the bar is looked for
    // at 0.9 * 40 = 36 in each. The empty key shows that this grey comes from the loading state.
    EXPECT_EQ (busy.getPixelAt (busy.getWidth() / 2, juce::roundToInt (0.9 * busy.getHeight())).toString(), "ff676767");
    EXPECT_NE (empty.getPixelAt (empty.getWidth() / 2, juce::roundToInt (0.9 * empty.getHeight())).toString(), "ff676767");
}
} // namespace

namespace
{
//==================================================================================================

TEST_F (TwinKeyboard, BrowserSamplesDroppedOnAKeyLoadFromItUpToTheLastSlot)
{
    // The samples are separated by "|" and go to keys 70, 71 and 72 in turn. The last one has no
    // key and is left out, though the undo text below still counts all three.
    const auto lit = drop (70, "vendril:Bank/F/a.wav|vendril:Bank/F/b.wav|vendril:Bank/F/c.wav");

    EXPECT_EQ (lit, (std::vector<int> { 70, 71 }));
    EXPECT_EQ (undoManager().getUndoDescription(), "Load 3 Samples from Browser");
    EXPECT_EQ (value (70, "fileName").getAsString(), "vendril:Bank/F/a.wav");
    EXPECT_EQ (value (71, "fileName").getAsString(), "vendril:Bank/F/b.wav");
    EXPECT_EQ (value (69, "fileName").getAsString(), "");
    // The last key filled becomes the edit loop.
    EXPECT_EQ (editLoopIndex(), 71);

    EXPECT_EQ (drop (3, "vendril:Bank/F/Kick 1.wav"), (std::vector<int> { 3 }));
    EXPECT_EQ (undoManager().getUndoDescription(), "Load Sample 'Kick 1'");

    // Each drop is one undo step, however many keys it filled: the first undo empties key 3, the
    // second both 70 and 71.
    ASSERT_TRUE (undoManager().undo());
    ASSERT_TRUE (undoManager().undo());
    for (const int slot : { 3, 70, 71 })
        EXPECT_EQ (value (slot, "fileName").getAsString(), "") << slot;
}

TEST_F (TwinKeyboard, UserbankLoopsDroppedOnKeysLoadOnlyTheLoopsTheUserbankHas)
{
    const auto lit = drop (10, "usersample:Bank/3|usersample:Bank/9");

    // Both keys light up, as the highlight goes by the number of URLs and not by what the userbank
    // turns out to hold.
    EXPECT_EQ (lit, (std::vector<int> { 10, 11 }));
    EXPECT_EQ (undoManager().getUndoDescription(), "Load 2 loops from userbank");
    EXPECT_DOUBLE_EQ (value (10, "gain.xyMode").getAsDouble(), 0.75);
    // Key 12 was no target, so it shows what an untouched loop reads; key 11 must read the same
    // because loop 9 is missing from the userbank.
    EXPECT_EQ (value (11, "gain.xyMode").getAsString(), value (12, "gain.xyMode").getAsString()) << "not the userbank's loop 0";
}

class TwinKeyboardOverALibrary : public TwinKeyboard
{
protected:
    // The null factory replaces the fixture's default one, so the instance opens the library in
    // the user's data folder, where a userbank can be created.
    TwinKeyboardOverALibrary() : TwinKeyboard (nullptr) {}
};

TEST_F (TwinKeyboardOverALibrary, AUserbankDroppedOnAKeyRestoresEveryKeyFromItsRow)
{
    auto& library = instance->getLibraryDatabase();
    value (3, "fileName").setFromString ("vendril:Bank/F/a.wav");
    value (3, "gain.xyMode").setFromDouble (0.25);
    value (40, "gain.xyMode").setFromDouble (0.5);
    const auto root = library.getUserbankRoot();
    // createUserbank answers with an error text, empty on success. It stores the loops as they
    // stand now, so the values above must be set before it.
    ASSERT_EQ (root->createUserbank ("Mine", engine().getDispatcher()), "");
    ASSERT_EQ (root->getChildren().size(), 1);
    const auto url = root->getChildren()[0]->getUrl();

    // Changed after saving, so that only the load can bring the saved values back.
    value (3, "fileName").setFromString ("");
    value (3, "gain.xyMode").setFromDouble (0.75);
    value (40, "gain.xyMode").setFromDouble (0.125);

    const auto lit = drop (20, url);
    // The target key does not shift anything: dropped on key 20, the userbank's loop 3 still goes
    // to key 3 and its loop 40 to key 40.
    EXPECT_EQ (lit.size(), static_cast<size_t> (TwinKeyboardComponent::numKeys)) << "a userbank fills every key";
    EXPECT_EQ (undoManager().getUndoDescription(), "Load Userbank 'Mine'");
    EXPECT_EQ (value (3, "fileName").getAsString(), "vendril:Bank/F/a.wav");
    EXPECT_DOUBLE_EQ (value (3, "gain.xyMode").getAsDouble(), 0.25);
    EXPECT_DOUBLE_EQ (value (40, "gain.xyMode").getAsDouble(), 0.5);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (value (3, "fileName").getAsString(), "");
    EXPECT_DOUBLE_EQ (value (40, "gain.xyMode").getAsDouble(), 0.125);
}

TEST_F (TwinKeyboard, OtherTextsAreNoDrops)
{
    // "Loop 5" is the text of a key drag, but it counts only together with the key as its source,
    // which is null here.
    for (const auto* text : { "", "file:/x.wav", "Loop 5", "userbanks:Bank" })
        EXPECT_FALSE (keyboard.getKey (0)->isInterestedInDragSource ({ juce::String (text), nullptr, {} })) << text;
}

TEST_F (TwinKeyboard, AKeyDroppedOnAKeyCopiesTheSelectionAndSelectsWhatItFilled)
{
    for (const int slot : { 5, 6, 7 })
    {
        // Gives keys 5, 6 and 7 the values 0.5, 0.6 and 0.7, so that each copy can be traced to
        // its source.
        value (slot, "gain.xyMode").setFromDouble (0.1 * slot);
        keyboard.addToSelection (slot);
    }

    EXPECT_EQ (drop (6, "Loop 5", keyboard.getKey (5)), (std::vector<int> { 6, 7, 8 }));

    EXPECT_EQ (undoManager().getUndoDescription(), "Copy 3 loops  to F#1-G#1");
    // Source and target overlap: keys 6 and 7 are read as well as written. Key 7 must end at 0.6,
    // the old value of key 6; copying key by key from below would carry 0.5 through to key 8.
    for (const int slot : { 6, 7, 8 })
        EXPECT_DOUBLE_EQ (value (slot, "gain.xyMode").getAsDouble(), 0.1 * (slot - 1)) << slot;
    EXPECT_EQ (selected(), (std::vector<int> { 6, 7, 8 }));
    EXPECT_EQ (editLoopIndex(), 8);
}

TEST_F (TwinKeyboard, AChromaticDropLightsAnOctaveEitherSideAndSetsTheModeBackToCopy)
{
    value (20, "gain.xyMode").setFromDouble (0.5);
    keyboard.selectSingleKey (20);
    keyboard.setMappingMode (2);

    const auto lit = drop (65, "Loop 20", keyboard.getKey (20));

    // An octave either side of 65 is 53 to 77, cut off at the last slot, 71.
    std::vector<int> expected;
    for (int slot = 53; slot <= 71; ++slot)
        expected.push_back (slot);
    EXPECT_EQ (lit, expected);
    // The text names the dragged key, 20, and the key it was dropped on, 65, not the range that
    // was filled.
    EXPECT_EQ (undoManager().getUndoDescription(), "Chromatic Map from G#2 to F6");
    // Each key is pitched by its distance from the target: 71 - 65 = 6 semitones.
    EXPECT_EQ (value (71, "pitchSemitones.xyMode").getAsInt(), 6);
    EXPECT_EQ (keyboard.getMappingModeParameter().getValue()->getAsString(), "Copy");
}

TEST_F (TwinKeyboard, AKeyDroppedOnItselfChangesNothing)
{
    keyboard.selectSingleKey (4);
    // The loop's whole state as text, so that a change to any parameter in it would show.
    const auto before = captureStateAsXml (*engine().getLoop (4)->getControllable())->toString();

    EXPECT_EQ (drop (4, "Loop 4", keyboard.getKey (4)), (std::vector<int> { 4 }));

    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (captureStateAsXml (*engine().getLoop (4)->getControllable())->toString(), before);
    EXPECT_EQ (selected(), (std::vector<int> { 4 }));
}
} // namespace
