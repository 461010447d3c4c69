/*
 * Runs the time editor against an engine and checks that its widgets and the parameters of the
 * selected loops follow each other. A test writes a parameter of the edit loop or operates a
 * widget, pumps the message queue and then compares parameters, the editor's own factor and the
 * widgets' state. The factor joins two parameters, the coarse resamplingRatio.xyMode times
 * resamplingRatio.fine, so an edit of it is divided by the fine factor before it reaches the
 * coarse one. Updates travel as messages, so a check made before pumping could still see the old
 * state.
 */
#include "gui/spoolview/editors/time/XyModeEditorTime.h"

#include "framework/api/ParameterValue.h"
#include "tests/gui/support/EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The time editor connected to the real engine (keys 2, 5 and 7 selected, 5 the edit loop), laid
    out at 400 × 400 without a window. */
class XyModeEditorTimeTest : public EditorFixture
{
protected:
    // The queue is pumped once at the end, so that messages from connecting and laying out are
    // handled before a test begins.
    XyModeEditorTimeTest()
    {
        editor.connect (*connector, *engine);
        editor.setBounds (0, 0, 400, 400);
        pumpPendingMessages();
    }

    // Writes to the edit loop alone and returns after pumping, so the reactions of engine and
    // editor can be checked directly afterwards.
    void set (const juce::String& name, double value)
    {
        path ("editLoop." + name).getValue()->setFromDouble (value);
        pumpPendingMessages();
    }

    double value (const juce::String& name) const { return path ("editLoop." + name).getValue()->getAsDouble(); }

    // The editor's own parameter, which holds the combined factor; the engine's coarse and fine
    // factors are read with value().
    double factor() const { return editor.getFactor().getValue()->getAsDouble(); }

    // As a member of the derived class it is destroyed before the members of the base fixture.
    XyModeEditorTime editor { owner };
};

TEST_F (XyModeEditorTimeTest, FineFactorBeyondTheThresholdTurnsFreeModeOnAndShowsTheProduct)
{
    set ("resamplingRatio.xyMode", 2.0);
    // A deviation of 0.004 is still below the threshold and 0.006 is above it. Until free mode is
    // on, the factor stays at the coarse 2 and does not show 2 × 1.004 = 2.008.
    set ("resamplingRatio.fine", 1.004);
    EXPECT_EQ (onSelection ("freeMode"), three (0.0));
    EXPECT_EQ (factor(), 2.0);
    EXPECT_TRUE (editor.getFactorSlider().isRastered());
    EXPECT_FALSE (editor.getFactorBox().getComboBox().isTextEditable());

    set ("resamplingRatio.fine", 1.006);
    EXPECT_EQ (onSelection ("freeMode"), three (1.0));
    EXPECT_FLOAT_EQ ((float) factor(), 2.0f * 1.006f);
    // Free mode: continuous sliders, typed values and the switch shown on.
    EXPECT_FALSE (editor.getFactorSlider().isRastered());
    EXPECT_FALSE (editor.getTempoSlider().isRastered());
    EXPECT_TRUE (editor.getFactorBox().getComboBox().isTextEditable());
    EXPECT_TRUE (editor.getTempoBox().getComboBox().isTextEditable());
    EXPECT_TRUE (editor.getSyncButton().getToggleState());
    // The editor's own product never moves the coarse factor.
    EXPECT_EQ (value ("resamplingRatio.xyMode"), 2.0);
}

// 8 × 1.05 = 8.4 is held at 8 in the factor. Were that 8 treated as an edit, the coarse factor
// would be rewritten to 8 / 1.05, about 7.62.
TEST_F (XyModeEditorTimeTest, ProductBeyondTheFactorsRangeKeepsTheCoarseFactor)
{
    set ("resamplingRatio.xyMode", 8.0);
    set ("resamplingRatio.fine", 1.05);
    EXPECT_EQ (factor(), 8.0);
    EXPECT_EQ (value ("resamplingRatio.xyMode"), 8.0);
    EXPECT_EQ (onSelection ("freeMode"), three (1.0));
}

TEST_F (XyModeEditorTimeTest, TypedFactorSetsTheCoarseFactorOnTheSelection)
{
    // Free mode comes first because the box takes typed text only then.
    set ("freeMode", 1.0);
    set ("resamplingRatio.fine", 1.01);
    auto& box = editor.getFactorBox().getComboBox();
    ASSERT_TRUE (box.isTextEditable());

    box.setText ("3", juce::sendNotificationSync);
    pumpPendingMessages();
    EXPECT_EQ (factor(), 3.0);
    EXPECT_EQ (onSelection ("freeMode"), three (1.0));
    // The coarse factor becomes about 2.970, so that its product with the fine 1.01 is the typed
    // 3.
    const float coarse = (float) (3.0 / 1.01);
    for (const double c : onSelection ("resamplingRatio.xyMode"))
        EXPECT_FLOAT_EQ ((float) c, coarse);
}

TEST_F (XyModeEditorTimeTest, ChosenFactorBeyondTheCoarseRangeIsClampedToIt)
{
    set ("resamplingRatio.fine", 0.9);
    // Index 8 is the last of the nine choices, the factor 8.
    editor.getFactorBox().getComboBox().setSelectedItemIndex (8, juce::sendNotificationSync);
    pumpPendingMessages();
    // 8 / 0.9 lies beyond the coarse factor's maximum.
    const double maximum = path ("editLoop.resamplingRatio.xyMode").getMaximum()->getAsDouble();
    // Guards the premise: with a coarse range that reached 8 / 0.9, about 8.89, nothing would be
    // clamped and the check below would mean nothing.
    ASSERT_LT (maximum, 8.0 / 0.9);
    EXPECT_EQ (onSelection ("resamplingRatio.xyMode"), three (maximum));
}

TEST_F (XyModeEditorTimeTest, SyncSnapsATempoBetweenChoicesToTheNearest)
{
    set ("freeMode", 1.0);
    set ("relativeBpm", 1.2);
    EXPECT_FLOAT_EQ ((float) value ("relativeBpm"), 1.2f);

    // JUCE delivers triggerClick as a message, so the click takes effect during the pumping that
    // follows. It ends free mode, and the tempo goes from 1.2 to the choice 1 in the middle of the
    // slider.
    editor.getSyncButton().triggerClick();
    pumpPendingMessages();
    EXPECT_EQ (onSelection ("freeMode"), three (0.0));
    EXPECT_EQ (value ("relativeBpm"), 1.0);
    EXPECT_TRUE (editor.getTempoSlider().isRastered());
    EXPECT_FLOAT_EQ (editor.getTempoSlider().getProportion(), 0.5f);
}

TEST_F (XyModeEditorTimeTest, PitchSpeedDisablesPlayModeAndSnapMode)
{
    auto& playMode = editor.getPlayModeBox().getComboBox();
    auto& snapMode = editor.getSnapModeBox().getComboBox();
    // Starts from a state in which both boxes are enabled, which the assertions confirm, so that
    // finding them disabled later shows a real change.
    path ("editLoop.timeEffectType").getValue()->setFromInt (1);
    pumpPendingMessages();
    ASSERT_TRUE (playMode.isEnabled());
    ASSERT_TRUE (snapMode.isEnabled());

    path ("editLoop.timeStretchType").getValue()->setFromString ("Pitch Speed");
    // The switch to "Pitch Speed" also moves the play mode, a chain of notifications: wait for its
    // end, then make sure nothing later undoes it.
    const auto disabled = [&] { return ! playMode.isEnabled() && ! snapMode.isEnabled() && playMode.getText() == "N/A"; };
    EXPECT_TRUE (pumpMessagesUntil (disabled));
    pumpPendingMessages();
    EXPECT_TRUE (disabled());
}

// The switch is centred both ways: (400 - 112) / 2 = 144 and (400 - 22) / 2 = 189. The upper boxes
// are 2b = 44 high and leave 42 pixels on either side of the middle, ending at 158 and starting at
// 242.
TEST_F (XyModeEditorTimeTest, LayoutCentresTheSwitchBetweenTheRows)
{
    // a = 400/4 + 12 = 112, b = 400/18 = 22.
    EXPECT_EQ (editor.getSyncButton().getBounds(), juce::Rectangle<int> (144, 189, 112, 22));
    EXPECT_EQ (editor.getAlgorithmBox().getBounds(), juce::Rectangle<int> (74, 88, 84, 44));
    EXPECT_EQ (editor.getTempoBox().getBounds(), juce::Rectangle<int> (242, 88, 84, 44));
    EXPECT_EQ (editor.getTempoSlider().getBounds(), juce::Rectangle<int> (45, 150, 309, 22));
    EXPECT_EQ (editor.getFactorSlider().getBounds(), juce::Rectangle<int> (45, 227, 309, 22));
    EXPECT_EQ (editor.getSnapModeBox().getBounds(), juce::Rectangle<int> (242, 266, 84, 44));
    // The centre takes the mouse, while a point in the corner is left to whatever lies behind the
    // editor.
    EXPECT_TRUE (editor.hitTest (200, 200));
    EXPECT_FALSE (editor.hitTest (5, 5));
}
} // namespace
