/*
 * Drives the key assignment area in the product's own window with mouse events fed to its peer,
 * then checks what the engine, the undo manager and the painted pixels show. SetUp opens the
 * editor, adds a freshly written soundbank and puts the drag source on top; dragTextOnto carries
 * text from that source over keys and lets it go. Pointer events pass through sendMouse, which
 * advances a shared clock so that later events bear later times. Samples are prepared after the
 * drop, so tests wait with waitForSample before they need sound or a settled picture.
 */
#include "gui/keys/KeyAssignmentArea.h"

#include "gui/look/Palette.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/TestSoundbanks.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace vendril::test;

/** Starts a drag of its text when the pointer drags it, as the browser's lists do. */
class TextDragSource final : public juce::Component
{
public:
    void mouseDrag (const juce::MouseEvent&) override
    {
        // Every further move of the pointer calls this again, so the check for an active drag
        // keeps one gesture from starting several. The container is looked up among the parents,
        // which is why the source has to sit inside the editor.
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this); container != nullptr && ! container->isDragAndDropActive())
            container->startDragging (text, this, juce::ScaledImage(), false);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

    juce::String text;
};

/** The product with its editor on screen over a library of one soundbank "Alpha" with three
    short loops the test wrote, and a drag source for browser texts in the window's corner. */
class KeyAreaOnScreen : public ::testing::Test
{
protected:
    ScopedPointerAway pointerAway;

    void SetUp() override
    {
        product = std::make_unique<InProcessProduct> (decliningDialogs());
        ASSERT_TRUE (product->openEditorWithoutDemo());
        auto& editor = *product->getEditor();

        TestSoundbank alpha ("Alpha", "9001-TEST");
        // Keeps what follows "Alpha/", so "vendril:Alpha/Loops/01syn120_C_1.wav" goes into the
        // bank as "Loops/01syn120_C_1.wav". A text without "Alpha/" would give an empty path.
        for (const auto* path : urls)
            alpha.addWav (juce::String (path).fromFirstOccurrenceOf ("Alpha/", false, false));
        std::atomic<double> progress { 0.0 };
        ASSERT_EQ (library().addSoundbank (alpha.write (home.getChildFile ("archives"), "alpha.vendril"), progress), "");

        // The 24 by 16 box at (2, 2) has its centre at (14, 10), where the drags begin.
        source.setBounds (2, 2, 24, 16);
        editor.addAndMakeVisible (source);

        // The window settles before the first event.
        pumpPendingMessages (100);
    }

    // Ends the product while the drag source and the scoped home still exist; left to member
    // order, the source would go first.
    void TearDown() override { product.reset(); }

    VendrilPlayerInstance& instance() const { return product->getProcessor().getPlayerInstance(); }
    VendrilSampleLibrary& library() const { return instance().getLibraryDatabase(); }
    KeyAssignmentArea& area() const { return product->getMainComponent().getKeyAssignmentArea(); }
    TwinKeyboardComponent& keyboard() const { return area().getKeyboard(); }
    AbstractKey& key (int slot) const { return *keyboard().getKey (slot); }
    LoopInfoComponent& loopInfo() const { return product->getMainComponent().getLoopInfo(); }
    hrbControllableAPI::ParameterValue& value (int slot, const char* name) const
    {
        // Hands out the live value, so tests can both read it and set it. No pointer on the way is
        // checked: the slot and the parameter name have to exist.
        return *instance().getEngine().getLoop (slot)->getControllable()->getParameter (name)->getValue();
    }

    /** The component's point in the window. */
    static juce::Point<float> inWindow (juce::Component& component, juce::Point<int> at)
    {
        // Converts through the peer's top component, because handleMouseEvent takes points of the
        // window. The component has to be on a window already, or there is no peer to ask.
        return component.getPeer()->getComponent().getLocalPoint (&component, at).toFloat();
    }

    void sendMouse (juce::Point<float> at, juce::ModifierKeys held)
    {
        // The event states the buttons held after it, and JUCE finds presses and releases by
        // comparing with the event before: nothing then left is a press, left then nothing a
        // release.
        source.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, held, held.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f,
                                            time += 20);
        pumpPendingMessages (5);
    }

    /** A press on the drag source, a move in steps onto each key in turn (calling `over` with the
        key once there), and a release on the last one; fed to the window as the windowing system
        delivers them. */
    void dragTextOnto (const juce::String& text, std::initializer_list<int> slots, const std::function<void (int)>& over = nullptr)
    {
        source.text = text;
        const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
        auto at = inWindow (source, source.getLocalBounds().getCentre());
        // A move without a button puts the pointer over the source first, so the press that
        // follows is a change of buttons alone.
        sendMouse (at, {});
        sendMouse (at, pressed);
        for (const int slot : slots)
        {
            const auto to = inWindow (key (slot), key (slot).getLocalBounds().getCentre());
            // Eighths of the way on a straight line: for keys 80 px apart the pointer moves 10 px
            // a step, and step 8 lands on the key's centre. The start point changes after the
            // loop, or the steps would bunch up.
            for (int step = 1; step <= 8; ++step)
                sendMouse (at + (to - at) * (static_cast<float> (step) / 8.0f), pressed);
            at = to;
            pumpPendingMessages (20);
            // Runs with the button still down, so the callback sees the highlights and the
            // information line as they are during the drag.
            if (over != nullptr)
                over (slot);
        }
        sendMouse (at, {});
        pumpPendingMessages (20);
    }

    /** Waits until the key's sample is prepared and in place for playing. */
    bool waitForSample (int slot)
    {
        // The length is asked for besides the two flags, since a key on which nothing has loaded
        // yet can have both flags off as well. Gives up after 20 seconds.
        return pumpMessagesUntil (
            [&] { return value (slot, "totalLength").getAsInt() > 0 && ! value (slot, "loading").getAsBool() && ! value (slot, "rendering").getAsBool(); },
            20000);
    }

    // The order matters: joined with "|" and dropped on key n, the first text belongs to key n,
    // the second to n + 1 and so on.
    static constexpr const char* urls[] = { "vendril:Alpha/Loops/01syn120_C_1.wav", "vendril:Alpha/Loops/02bse120_a_1.wav",
                                            "vendril:Alpha/Loops/03drm120_a_1.wav" };

    ScopedHome home;
    std::unique_ptr<InProcessProduct> product;
    TextDragSource source;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (KeyAreaOnScreen, BrowserSamplesDraggedOntoAKeyLightTheKeysTheyWouldFillAndLoadThem)
{
    // Key 70 starts with the third text, so finding the first one there later proves that the drop
    // replaced what the key held.
    value (70, "fileName").setFromString (urls[2]);
    const auto text = juce::StringArray (urls).joinIntoString ("|");
    std::vector<std::vector<int>> lit;
    std::vector<VendrilLoop*> named;

    // Key 60 is visited in the middle, so the test sees the highlight move away and back, and the
    // release falls on 70. The callback runs once a visit, which gives three entries.
    dragTextOnto (text, { 70, 60, 70 }, [&] (int) {
        std::vector<int> keys;
        for (int slot = 0; slot < TwinKeyboardComponent::numKeys; ++slot)
            if (key (slot).isDropHighlighted())
                keys.push_back (slot);
        lit.push_back (keys);
        named.push_back (loopInfo().getLoop());
    });

    ASSERT_EQ (lit.size(), 3u);
    // Three samples from key 70 would need keys 70 to 72, but the keyboard ends at 71, so two keys
    // light up. From key 60 there is room for all three.
    EXPECT_EQ (lit[0], (std::vector<int> { 70, 71 }));
    EXPECT_EQ (lit[1], (std::vector<int> { 60, 61, 62 })) << "leaving 70 cleared its keys";
    EXPECT_EQ (named[0], instance().getEngine().getLoop (70)) << "the line names the target";
    EXPECT_EQ (named[1], instance().getEngine().getLoop (60));

    // The count is that of the texts dragged, three, although two keys took one.
    EXPECT_EQ (instance().getUndoManager().getUndoDescription(), "Load 3 Samples from Browser");
    EXPECT_EQ (value (70, "fileName").getAsString(), urls[0]);
    EXPECT_EQ (value (71, "fileName").getAsString(), urls[1]);
    // Key 60 was passed over without a release, so it must stay empty.
    EXPECT_EQ (value (60, "fileName").getAsString(), "");
    for (int slot = 0; slot < TwinKeyboardComponent::numKeys; ++slot)
        EXPECT_FALSE (key (slot).isDropHighlighted()) << slot;
    EXPECT_TRUE (waitForSample (71)) << "the dropped sample is prepared";
}

TEST_F (KeyAreaOnScreen, AHighlightedKeyIsFramedInTheHighlight)
{
    dragTextOnto (urls[0], { 9 }, [&] (int) {
        // Taken inside the callback, while the drag still hovers. The pixel lies on the key's left
        // edge at half height, on the frame; comparing texts makes a failure show both colours.
        const auto image = key (9).createComponentSnapshot (key (9).getLocalBounds());
        EXPECT_EQ (image.getPixelAt (0, image.getHeight() / 2).toString(), Palette::highlightColour.toString());
    });
    const auto image = key (9).createComponentSnapshot (key (9).getLocalBounds());
    EXPECT_NE (image.getPixelAt (0, image.getHeight() / 2).toString(), Palette::highlightColour.toString());
}

TEST_F (KeyAreaOnScreen, AKeySoundsOnTheMainOutputWhileItIsHeld)
{
    auto& processor = product->getProcessor();
    processor.prepareToPlay (44100.0, 512);
    dragTextOnto (urls[0], { 4 });
    ASSERT_TRUE (waitForSample (4));
    // Silence is established first, so that the sound found after the press can be put down to the
    // press.
    ASSERT_TRUE (product->renderUntil (false, 1)) << "silent before the press";

    const auto centre = inWindow (key (4), key (4).getLocalBounds().getCentre());
    sendMouse (centre, {});
    sendMouse (centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (product->renderUntil (true, 400)) << "sounds while held";
    EXPECT_TRUE (product->renderUntil (true, 1)) << "and goes on";

    sendMouse (centre, {});
    EXPECT_TRUE (product->renderUntil (false, 400)) << "falls silent after the release";
    EXPECT_TRUE (product->renderUntil (false, 20)) << "and stays so";
    processor.releaseResources();
}

TEST_F (KeyAreaOnScreen, ShowsLoadedSelectedBusyAndHighlightedKeys)
{
    dragTextOnto (juce::StringArray (urls).joinIntoString ("|"), { 0 });
    for (const int slot : { 0, 1, 2 })
        ASSERT_TRUE (waitForSample (slot)) << slot;
    keyboard().selectSingleKey (2);
    // Set by hand on a key that got no sample, so no load of its own ends the busy state before
    // the picture is taken.
    value (4, "loading").setFromBool (true);
    key (7).setDropHighlight (true);
    pumpPendingMessages (60);

    auto& shownArea = area();
    const auto image = shownArea.createComponentSnapshot (shownArea.getLocalBounds());
    keepScreenshot (image, "key-assignment-area");
    // Probes below the black keys' reach, where they cover no white key.
    auto pixelOf = [&] (int slot, float x, float y) {
        // Takes x and y as fractions of the key. An x of 1 is its last column, since the width
        // less one is scaled, while y scales the full height and so has to stay below 1 to hit the
        // key.
        auto& probed = key (slot);
        const auto at = shownArea.getLocalPoint (&probed, juce::Point<int> (juce::roundToInt (x * (float) (probed.getWidth() - 1)),
                                                                            juce::roundToInt (y * (float) probed.getHeight())));
        return image.getPixelAt (at.x, at.y).toString();
    };
    // pixelOf multiplies by the width less one again, so this fraction comes out as column 2: past
    // the outer line at column 0 and still within the 4 px frame.
    const auto twoPixelsIn = 2.0f / (float) (key (2).getWidth() - 1);

    EXPECT_EQ (pixelOf (2, 0.0f, 0.8f), Palette::backgroundColour.toString()) << "the selected key's outer line";
    EXPECT_EQ (pixelOf (2, twoPixelsIn, 0.8f), Palette::highlightDimColour.toString()) << "its 4 px frame";
    EXPECT_EQ (pixelOf (5, 0.5f, 0.0f), "ff1b1b1b") << "an empty white key's top";
    EXPECT_EQ (pixelOf (4, 0.5f, 0.9f), "ff676767") << "a busy key's status bar";
    EXPECT_EQ (pixelOf (7, 0.0f, 0.8f), Palette::highlightColour.toString()) << "a highlighted key's frame";
}
} // namespace
