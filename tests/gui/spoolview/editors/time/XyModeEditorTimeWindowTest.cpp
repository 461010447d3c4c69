/*
 * Drags and clicks on the time editor through its window peer and checks that the new value
 * reaches the parameters of the selected keys. The fixture's constructor shows the editor, so each
 * test finds it ready for the mouse. The message pump has its turn between a gesture and the
 * reading of the parameters.
 */
#include "gui/spoolview/editors/time/XyModeEditorTime.h"

#include "framework/api/ParameterValue.h"
#include "tests/gui/support/EditorFixture.h"
#include "tests/gui/support/MouseGestures.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** A 400 px time editor in a window of its own: the tempo slider's track runs along y = 161 from
    x = 54 to 345, the factor slider's along y = 238. */
constexpr int trackLeft = 54;
constexpr int trackRight = 345;
constexpr int tempoY = 161;
constexpr int factorY = 238;

class XyModeEditorTimeWindow : public EditorFixture
{
protected:
    XyModeEditorTimeWindow() { show (editor); }

    XyModeEditorTime editor { owner };
};

TEST_F (XyModeEditorTimeWindow, TempoSliderDragReachesEverySelectedKey)
{
    // Both drags of this test end 40 px beyond the track, at x = 385 and x = 14, so the value has
    // to stop at the parameter's limit.
    dragThroughPeer (editor, { 200, tempoY }, { trackRight + 40, tempoY });
    pumpPendingMessages();
    EXPECT_EQ (onSelection ("relativeBpm"), three (path ("editLoop.relativeBpm").getMaximum()->getAsDouble()));

    dragThroughPeer (editor, { 200, tempoY }, { trackLeft - 40, tempoY });
    pumpPendingMessages();
    EXPECT_EQ (onSelection ("relativeBpm"), three (path ("editLoop.relativeBpm").getMinimum()->getAsDouble()));
}

TEST_F (XyModeEditorTimeWindow, FactorSliderSetsTheCoarseFactorAndADoubleClickReturnsToOne)
{
    dragThroughPeer (editor, { 200, factorY }, { trackLeft, factorY });
    pumpPendingMessages();
    EXPECT_EQ (editor.getFactor().getValue()->getAsDouble(), 0.125);
    EXPECT_EQ (onSelection ("resamplingRatio.xyMode"), three (0.125));

    // One mouse object makes both clicks at the same point, so that they count as a double click.
    PeerMouse mouse (editor);
    for (int click = 0; click < 2; ++click)
    {
        mouse.press ({ 120, factorY });
        mouse.release ({ 120, factorY });
    }
    pumpPendingMessages();
    EXPECT_EQ (editor.getFactor().getValue()->getAsDouble(), 1.0);
    EXPECT_EQ (onSelection ("resamplingRatio.xyMode"), three (1.0));
}
} // namespace
