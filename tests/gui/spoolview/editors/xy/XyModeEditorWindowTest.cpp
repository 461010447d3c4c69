/*
 * Plays mouse gestures on the pad editors, and on a plain button and slider with their
 * multi-selection listeners, then reads the parameters to see that the change reached the selected
 * keys. Each test builds its own editor or control on the fixture's owner; the editors are shown
 * at 400 px, and the pixel positions in the tests hold for that size only. Where a range, a
 * default or a choice matters, the expected value is read from the parameter itself. Changes may
 * arrive through the message loop, so most checks come after a pump.
 */
#include "gui/spoolview/editors/time/MultiSelectionSliderListener.h"
#include "gui/spoolview/editors/xy/MultiSelectionButtonListener.h"
#include "gui/spoolview/editors/xy/XyModeEditorCutoffResonance.h"
#include "gui/spoolview/editors/xy/XyModeEditorEnvelope.h"
#include "gui/spoolview/editors/xy/XyModeEditorPitchFormant.h"
#include "gui/spoolview/editors/xy/XyModeEditorReverse.h"
#include "gui/spoolview/editors/xy/XyModeEditorVolumePan.h"
#include "tests/gui/support/EditorFixture.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"

namespace
{
using namespace vendril::test;

/** A 400 px editor: the pad is the square of side 220 at (90, 90). */
constexpr int editorSide = 400;
// Also serves as the pad's top, since the square starts equally far from both edges.
constexpr int padLeft = 90;
constexpr int padSide = 220;

class XyModeEditorWindow : public EditorFixture
{
protected:
    double value (int key, const juce::String& name) const { return path (keyPath (key, name)).getValue()->getAsDouble(); }

    // Takes the name without its key prefix and reads the range of the edit loop's parameter; the
    // tests expect the same limits on the selected keys.
    double limit (const juce::String& name, bool maximum) const
    {
        auto& parameter = path ("editLoop." + name);
        return (maximum ? parameter.getMaximum() : parameter.getMinimum())->getAsDouble();
    }

    /** The value at a square-root position of the parameter's range. */
    double squareRootValue (const juce::String& name, double normalized) const
    {
        const double minimum = limit (name, false);
        // Half way along the scale gives a quarter of the range: with limits of 0 and 400,
        // position 0.5 yields 100.
        return minimum + normalized * normalized * (limit (name, true) - minimum);
    }
};

TEST_F (XyModeEditorWindow, VolumePanClampsToThePadAndSnapsThePanoramaToTheMiddle)
{
    XyModeEditorVolumePan editor (owner);
    show (editor, editorSide);

    // The top edge, a pixel right of the middle: full volume, panorama inside the dead zone.
    dragThroughPeer (editor, { 150, 150 }, { padLeft + padSide / 2 + 1, padLeft });
    pumpPendingMessages();
    EXPECT_EQ (onSelection ("gain.xyMode"), three (limit ("gain.xyMode", true)));
    // The drag ended at x = 201, one pixel off the middle at 200, yet the result must be the exact
    // mean of the two limits.
    EXPECT_EQ (onSelection ("balance.xyMode"), three ((limit ("balance.xyMode", false) + limit ("balance.xyMode", true)) / 2.0));

    // The picture has to be taken before the second drag: with the point still at x = 201, the
    // pixel at x = 150 lies inside the bright area and the one at x = 250 outside it.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    keepScreenshot (image, "pad-volume-pan");
    // The bright area runs from the pad's lower left corner up to the point.
    EXPECT_GT (image.getPixelAt (150, 200).getRed(), image.getPixelAt (250, 200).getRed() + 20);

    // Ends at (500, -100), outside the window, so both axes must clamp to the pad's upper right
    // corner.
    dragThroughPeer (editor, { 150, 150 }, { editorSide + 100, -100 });
    pumpPendingMessages();
    EXPECT_EQ (onSelection ("gain.xyMode"), three (limit ("gain.xyMode", true)));
    EXPECT_EQ (onSelection ("balance.xyMode"), three (limit ("balance.xyMode", true)));
}

TEST_F (XyModeEditorWindow, EnvelopeDragMovesOnlyTheHandleItStartedOn)
{
    // The handle positions used below depend on both values standing at position 0.5 of their
    // square-root scale.
    path ("editLoop.envelopeAttack").getValue()->setFromDouble (squareRootValue ("envelopeAttack", 0.5));
    path ("editLoop.envelopeRelease").getValue()->setFromDouble (squareRootValue ("envelopeRelease", 0.5));
    XyModeEditorEnvelope editor (owner);
    show (editor, editorSide);
    editor.createComponentSnapshot (editor.getLocalBounds());
    const double attack = value (SelectedKeysOwner::editLoop, "envelopeAttack");
    const double release = value (SelectedKeysOwner::editLoop, "envelopeRelease");

    // The attack handle sits at (145, 145), the release handle at (255, 255).
    dragThroughPeer (editor, { 200, 200 }, { 250, 260 });
    pumpPendingMessages();
    // The press at (200, 200) is about 78 px from either handle, so it grabs neither, although the
    // drag ends close to the release handle.
    EXPECT_EQ (value (SelectedKeysOwner::editLoop, "envelopeAttack"), attack);
    EXPECT_EQ (value (SelectedKeysOwner::editLoop, "envelopeRelease"), release);

    dragThroughPeer (editor, { 145, 145 }, { 120, 300 });
    pumpPendingMessages();
    // The attack spans the left 110 px of the pad: x = 120 is 30 px in, and 30 / 110 equals 60 /
    // 220. The handle's starting place fits the same scale, as 55 / 110 is 0.5. The height of 300
    // at the end plays no part in the expected value.
    EXPECT_NEAR (value (SelectedKeysOwner::editLoop, "envelopeAttack"), squareRootValue ("envelopeAttack", 60.0 / padSide), 1.0);
    EXPECT_EQ (onSelection ("envelopeAttack"), three (value (SelectedKeysOwner::editLoop, "envelopeAttack")));
    EXPECT_EQ (value (SelectedKeysOwner::editLoop, "envelopeRelease"), release);
}

TEST_F (XyModeEditorWindow, FineStripKeepsHalfTheHandleFreeAtBothEnds)
{
    XyModeEditorPitchFormant editor (owner);
    show (editor, editorSide);
    // Reads the parameter anew at each call, so it gives the value left by the latest drag.
    const auto fine = [this] { return value (SelectedKeysOwner::editLoop, "pitchSemitones.fine"); };
    const double minimum = limit ("pitchSemitones.fine", false);
    const double maximum = limit ("pitchSemitones.fine", true);

    // The strip runs from 101 to 299 at x 326.5 to 338.5; its handle is 11 px.
    dragThroughPeer (editor, { 332, 200 }, { 332, 294 });
    // Half the handle is 5.5 px, so its centre can travel from 106.5 to 293.5. A drag to 294 is
    // past the lower end and gives the minimum, while 291 stops 2.5 px short of it; at the top,
    // 106 and 109 divide in the same way.
    EXPECT_EQ (fine(), minimum);
    dragThroughPeer (editor, { 332, 200 }, { 332, 291 });
    EXPECT_GT (fine(), minimum);
    dragThroughPeer (editor, { 332, 200 }, { 332, 106 });
    EXPECT_EQ (fine(), maximum);
    dragThroughPeer (editor, { 332, 200 }, { 332, 109 });
    EXPECT_LT (fine(), maximum);
    EXPECT_EQ (onSelection ("pitchSemitones.fine"), three (fine()));
}

TEST_F (XyModeEditorWindow, PitchFormantReleaseMarksEverySelectedKeyAdjusting)
{
    XyModeEditorPitchFormant editor (owner);
    show (editor, editorSide);
    // The flag has to start out clear, or finding it set later would prove nothing about the drag.
    ASSERT_FALSE (path (keyPath (2, "adjusting")).getValue()->getAsBool());

    dragThroughPeer (editor, { 150, 150 }, { 250, 120 });
    // The marks arrive through the message loop: on a loaded machine later than a short pump.
    pumpMessagesUntil ([this] {
        for (const int key : SelectedKeysOwner::selected)
            if (! path (keyPath (key, "adjusting")).getValue()->getAsBool())
                return false;
        return true;
    });

    // The result of the wait is not checked; this loop looks again key by key, so that a failure
    // names the key that stayed unmarked.
    for (const int key : SelectedKeysOwner::selected)
        EXPECT_TRUE (path (keyPath (key, "adjusting")).getValue()->getAsBool()) << "key " << key;
    EXPECT_EQ (onSelection ("pitchSemitones.xyMode"), three (value (SelectedKeysOwner::editLoop, "pitchSemitones.xyMode")));
}

TEST_F (XyModeEditorWindow, FilterBoxesReachEverySelectedKeyAndResetToDefaults)
{
    XyModeEditorCutoffResonance editor (owner);
    show (editor, editorSide);
    juce::ComboBox* typeBox = nullptr;
    // The box is found by its component name, which equals the parameter's path. The pointer stays
    // null when no child matches or the match is no combo box, and the assertion below then ends
    // the test before it is used.
    for (auto* child : editor.getChildren())
        if (child->getName() == "editLoop.filterType")
            typeBox = dynamic_cast<juce::ComboBox*> (child);
    ASSERT_NE (typeBox, nullptr);
    // With a single item the last choice would also be the first, and selecting it might change
    // nothing.
    ASSERT_GT (typeBox->getNumItems(), 1);
    // Has to be read before the box is touched, as the reset is compared with it at the end.
    const auto defaults = onSelection ("filterType");

    // The synchronous notification calls the box's listeners inside this call, as a user's choice
    // would do later through the message loop.
    typeBox->setSelectedItemIndex (typeBox->getNumItems() - 1, juce::sendNotificationSync);
    pumpPendingMessages();
    const auto last = path ("editLoop.filterType").getChoices()->get (typeBox->getNumItems() - 1)->getAsDouble();
    EXPECT_EQ (onSelection ("filterType"), three (last));

    // Written straight to the edit loop's parameter, not through the editor, so that the reset has
    // a slope to undo as well.
    path ("editLoop.filterSlope").getValue()->setFromDouble (limit ("filterSlope", true));
    editor.resetExtras();
    pumpPendingMessages();
    EXPECT_EQ (onSelection ("filterType"), defaults);
    EXPECT_EQ (onSelection ("filterSlope"), three (path ("editLoop.filterSlope").getDefaultValue()->getAsDouble()));
}

TEST_F (XyModeEditorWindow, FilterBoxListOpensLaterInTheOrangeLook)
{
    XyModeEditorCutoffResonance editor (owner);
    show (editor, editorSide);
    // Recognises the open list by its look and feel among all desktop windows; the editor is left
    // out because it is a desktop window itself.
    const auto isOrangeWindow = [&editor] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != &editor && dynamic_cast<OrangePopupLookAndFeel*> (&window->getLookAndFeel()) != nullptr)
                return true;
        return false;
    };

    // The type box sits at (131, 50) to (197, 72) of the 400 px editor.
    PeerMouse mouse (editor);
    mouse.press ({ 160, 60 });
    mouse.release ({ 160, 60 });
    // Checked straight after the release: the list must not open within the mouse handling, only
    // once the message loop runs, which the next line allows.
    EXPECT_FALSE (isOrangeWindow());
    EXPECT_TRUE (pumpMessagesUntil (isOrangeWindow));
    // The list is closed and the messages are handled while the editor still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpPendingMessages();
}

TEST_F (XyModeEditorWindow, PitchFormantResetRestoresFinePitchAndEngineMode)
{
    XyModeEditorPitchFormant editor (owner);
    show (editor, editorSide);
    const auto fineDefault = path ("editLoop.pitchSemitones.fine").getDefaultValue()->getAsDouble();
    const auto modeDefault = path ("editLoop.kelvaneProcMode").getDefaultValue()->getAsString();
    // Every selected key is moved away from its defaults first: the fine pitch to its maximum and
    // the mode to its last choice.
    for (const int key : SelectedKeysOwner::selected)
    {
        path (keyPath (key, "pitchSemitones.fine")).getValue()->setFromDouble (limit ("pitchSemitones.fine", true));
        auto& mode = path (keyPath (key, "kelvaneProcMode"));
        mode.getValue()->copyFrom (*mode.getChoices()->get (mode.getChoices()->size() - 1));
    }
    // If the last choice were the default, the check after the reset would pass without any reset.
    ASSERT_NE (path ("editLoop.kelvaneProcMode").getValue()->getAsString(), modeDefault);

    editor.resetExtras();
    pumpPendingMessages();

    EXPECT_EQ (onSelection ("pitchSemitones.fine"), three (fineDefault));
    for (const int key : SelectedKeysOwner::selected)
        EXPECT_EQ (path (keyPath (key, "kelvaneProcMode")).getValue()->getAsString(), modeDefault) << "key " << key;
}

TEST_F (XyModeEditorWindow, ReverseClickTurnsEverySelectedKeyRound)
{
    XyModeEditorReverse editor (owner);
    show (editor, editorSide);

    // A click flips the state wherever it lands on the pad: the first turns the keys on, the
    // second, at another point, turns them off again.
    clickThroughPeer (editor, { 200, 200 });
    EXPECT_EQ (onSelection ("globalReverse"), three (1.0));
    clickThroughPeer (editor, { 120, 250 });
    EXPECT_EQ (onSelection ("globalReverse"), three (0.0));
}

TEST_F (XyModeEditorWindow, ToggleButtonStateReachesEverySelectedKey)
{
    juce::ToggleButton button ("Looping");
    button.setBounds (0, 0, 100, 30);
    button.addToDesktop (0);
    button.setVisible (true);
    auto& looping = path ("editLoop.loopingEnabled");
    const bool before = looping.getValue()->getAsBool();
    // The button has to start in the parameter's state, because the click flips the button and the
    // listener passes on the result. Starting them apart could make the click write the value
    // already there.
    button.setToggleState (before, juce::dontSendNotification);
    MultiSelectionButtonListener listener (owner, looping);
    button.addListener (&listener);

    clickThroughPeer (button, { 10, 15 });
    EXPECT_EQ (onSelection ("loopingEnabled"), three (before ? 0.0 : 1.0));
    button.removeListener (&listener);
}

/** A slider 200 × 20 over the tempo: its track runs from x = 8 to 192. Each drag ends at one end
    of the track, so every selected key must hold that end's value after the release; only the
    listener that marks adjusting sets the keys' adjusting flags. */
TEST_F (XyModeEditorWindow, SliderGestureReachesEverySelectedKey)
{
    ContinuousIncrementalSlider slider;
    slider.setBounds (0, 0, 200, 20);
    slider.setParameter (&path ("editLoop.relativeBpm"));
    slider.addToDesktop (0);
    slider.setVisible (true);

    struct Case
    {
        bool marksAdjusting;
        int endX;
        bool maximum;
    };
    // The case that leaves the flags alone comes first, while they are still clear; after the
    // marking case a set flag would say nothing about the listener.
    for (const auto& c : { Case { false, 195, true }, Case { true, 3, false } })
    {
        SCOPED_TRACE (c.marksAdjusting ? "marks adjusting" : "leaves adjusting");
        MultiSelectionSliderListener listener (owner, c.marksAdjusting);
        slider.addListener (&listener);

        // x = 195 is 3 px beyond the track's right end and x = 3 is 5 px before its left end, so
        // the exact limit is reached in both cases.
        dragThroughPeer (slider, { 100, 10 }, { c.endX, 10 });
        pumpPendingMessages();

        EXPECT_EQ (onSelection ("relativeBpm"), three (limit ("relativeBpm", c.maximum)));
        for (const int key : SelectedKeysOwner::selected)
            EXPECT_EQ (path (keyPath (key, "adjusting")).getValue()->getAsBool(), c.marksAdjusting) << "key " << key;
    }
}
} // namespace
