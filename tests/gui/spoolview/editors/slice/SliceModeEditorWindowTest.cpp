#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorGeometry.h"
#include "gui/spoolview/editors/slice/SliceModeEditor.h"
#include "gui/spoolview/editors/slice/SliceModeEditorPitch.h"
#include "gui/spoolview/editors/slice/SliceModeEditorReverse.h"
#include "tests/gui/support/EditorFixture.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/WindowProbes.h"

namespace
{
using namespace vendril::test;

constexpr int side = 400;
constexpr int slices = 8;

/** The point at the middle angle of slice position i, radius pixels from the centre. */
juce::Point<int> pointAt (int position, double radius)
{
    const double angle = juce::MathConstants<double>::twoPi * (position + 0.5) / slices;
    return juce::Point<double> (side / 2.0 + radius * std::sin (angle), side / 2.0 - radius * std::cos (angle)).roundToInt();
}

/** The point of slice position i whose normalized distance from the centre is v. */
juce::Point<int> piePoint (int position, double v)
{
    return pointAt (position, EditorGeometry::innerRadius (side) + v * EditorGeometry::valueRadius (side));
}

/** Where the wedge of slice position i draws a value v: at v value radii from the centre, moved
    out by the gap the exploded pie puts between the wedges. */
juce::Point<int> drawnPoint (int position, double v)
{
    return pointAt (position, (v + EditorGeometry::sliceGapProportion) * EditorGeometry::valueRadius (side));
}

class SliceModeEditorWindow : public EditorFixture
{
protected:
    /** Cuts the edit loop of the family into eight slices, all of the normalized value v. */
    void cutEditLoop (const juce::String& family, double v)
    {
        path ("editLoop." + family + ".snapMode").getValue()->setFromInt (slices);
        pumpPendingMessages();
        ASSERT_EQ (entries ("editLoop." + family + ".slices").size(), (size_t) slices);
        setEntries ("editLoop." + family + ".slices", std::vector<double> (slices, valueAt (family, v)));
    }

    double valueAt (const juce::String& family, double v) const
    {
        auto& parameter = path ("editLoop." + family + ".slices");
        const double minimum = parameter.getMinimum()->getAsDouble();
        return minimum + v * (parameter.getMaximum()->getAsDouble() - minimum);
    }

    std::vector<double> normalizedGain() const
    {
        auto values = entries ("editLoop.gain.slices");
        for (auto& value : values)
            value = (value - valueAt ("gain", 0.0)) / (valueAt ("gain", 1.0) - valueAt ("gain", 0.0));
        return values;
    }

    /** The lists a release copies, as one text per key. */
    juce::String sliceState (int key, const juce::String& family) const
    {
        juce::StringArray parts;
        for (const auto* suffix : { ".slices", ".snapTimes" })
            for (const double value : entries (keyPath (key, family + suffix)))
                parts.add (juce::String (value, 6));
        parts.add (path (keyPath (key, family + ".snapMode")).getValue()->getAsString());
        return parts.joinIntoString (" ");
    }

    juce::Colour pixel (juce::Component& editor, juce::Point<int> at) const
    {
        return editor.createComponentSnapshot (editor.getLocalBounds()).getPixelAt (at.x, at.y);
    }
};

TEST_F (SliceModeEditorWindow, GrabbedWedgeFollowsItsRayAndReachesTheOtherKeysAtRelease)
{
    cutEditLoop ("gain", 0.3);
    SliceModeEditor editor (owner, "editLoop.gain");
    owner.loopRange = { 0.0, 0.5 };
    show (editor, side);
    const auto otherKeysBefore = sliceState (2, "gain") + " | " + sliceState (7, "gain");

    PeerMouse mouse (editor);
    mouse.press (piePoint (2, 0.3));
    // Pulled outwards and sideways: only the distance along the wedge's own ray counts.
    mouse.dragTo (piePoint (2, 0.7) + juce::Point<int> (0, 12));
    mouse.dragTo (piePoint (2, 0.7));

    auto expected = std::vector<double> (slices, 0.3);
    expected[2] = 0.7;
    const auto values = normalizedGain();
    for (int i = 0; i < slices; ++i)
        EXPECT_NEAR (values[(size_t) i], expected[(size_t) i], i == 2 ? 0.01 : 1.0e-9) << "slice " << i;
    EXPECT_EQ (sliceState (2, "gain") + " | " + sliceState (7, "gain"), otherKeysBefore);

    keepScreenshot (editor.createComponentSnapshot (editor.getLocalBounds()), "slice-gain-grab");
    // Inside the loop range (the first half) a wedge is brighter than outside it.
    EXPECT_GT (pixel (editor, drawnPoint (1, 0.15)).getRed(), pixel (editor, drawnPoint (5, 0.15)).getRed() + 40);
    // The ring at the wedge's end is drawn in the highlight.
    EXPECT_EQ (pixel (editor, drawnPoint (4, 0.3 + EditorGeometry::valueRingProportion / 2.0)), Palette::highlightColour);

    mouse.release (piePoint (2, 0.7));
    pumpPendingMessages();

    for (const int key : { 2, 7 })
        EXPECT_EQ (sliceState (key, "gain"), sliceState (SelectedKeysOwner::editLoop, "gain")) << "key " << key;
}

TEST_F (SliceModeEditorWindow, PaintingRampsLinearlyTheShorterWayRound)
{
    cutEditLoop ("gain", 0.3);
    SliceModeEditor editor (owner, "editLoop.gain");
    show (editor, side);

    PeerMouse mouse (editor);
    mouse.press (piePoint (5, 0.9));
    mouse.dragTo (piePoint (1, 0.5));
    mouse.release (piePoint (1, 0.5));

    const std::vector<double> expected { 0.3, 0.5, 0.6, 0.7, 0.8, 0.9, 0.3, 0.3 };
    const auto values = normalizedGain();
    for (int i = 0; i < slices; ++i)
        EXPECT_NEAR (values[(size_t) i], expected[(size_t) i], 0.01) << "slice " << i;
}

TEST_F (SliceModeEditorWindow, PitchUnderGlobalReverseDrawsGrabsAndWritesMirrored)
{
    path ("editLoop.pitchSemitones.snapMode").getValue()->setFromInt (slices);
    pumpPendingMessages();
    std::vector<double> pitches (slices, 0.0);
    pitches[0] = 12.0;
    setEntries ("editLoop.pitchSemitones.slices", pitches);
    path ("editLoop.globalReverse").getValue()->setFromBool (true);
    SliceModeEditorPitch editor (owner);
    show (editor, side);

    // Entry 0 (a full wedge) is drawn at the last position; the first position shows entry 7.
    EXPECT_GT (pixel (editor, drawnPoint (7, 0.9)).getRed(), pixel (editor, drawnPoint (0, 0.9)).getRed() + 40);

    PeerMouse mouse (editor);
    mouse.press (piePoint (7, 0.99));
    mouse.dragTo (piePoint (7, 0.25));
    mouse.release (piePoint (7, 0.25));
    pumpPendingMessages();

    pitches[0] = -6.0;
    const auto written = entries ("editLoop.pitchSemitones.slices");
    for (int i = 0; i < slices; ++i)
        EXPECT_NEAR (written[(size_t) i], pitches[(size_t) i], 1.0e-6) << "slice " << i;
    for (const int key : SelectedKeysOwner::selected)
        EXPECT_TRUE (path (keyPath (key, "adjusting")).getValue()->getAsBool()) << "key " << key;
}

TEST_F (SliceModeEditorWindow, ReverseEditorFlipsTheSliceUnderTheClick)
{
    path ("editLoop.reverse.snapMode").getValue()->setFromInt (slices);
    pumpPendingMessages();
    SliceModeEditorReverse editor (owner);
    show (editor, side);

    clickThroughPeer (editor, piePoint (3, 0.9));

    std::vector<double> expected (slices, 0.0);
    expected[3] = 1.0;
    EXPECT_EQ (entries ("editLoop.reverse.slices"), expected);
    EXPECT_GT (owner.directionRedraws, 0);

    // The reversed slice shows a full wedge, a forward one half of it.
    pumpPendingMessages();
    const auto lit = [&] (int position, double v) { return pixel (editor, drawnPoint (position, v)).getRed() > 60; };
    EXPECT_TRUE (lit (3, 0.9));
    EXPECT_FALSE (lit (4, 0.6));
    EXPECT_TRUE (lit (4, 0.4));
}

TEST_F (SliceModeEditorWindow, WithoutSlicesShowsTheDiscAndIgnoresTheMouse)
{
    path ("editLoop.gain.slices").getValueList()->clear();
    pumpPendingMessages();
    ASSERT_EQ (entries ("editLoop.gain.slices").size(), 0u);
    SliceModeEditor editor (owner, "editLoop.gain");
    show (editor, side);

    dragThroughPeer (editor, { side / 2, side / 4 }, { side / 4, side / 2 });

    EXPECT_TRUE (entries ("editLoop.gain.slices").empty());
    EXPECT_EQ (pixel (editor, { side / 2, side / 4 }), juce::Colours::black.withAlpha (0.75f));
}

/** A slice editor that spreads the balance (−1 to 1) logarithmically, which no normalizer can. */
class LogarithmicBalanceEditor final : public SliceModeEditor
{
public:
    explicit LogarithmicBalanceEditor (EditorOwner& editorOwner) : SliceModeEditor (editorOwner, "editLoop.balance") {}

protected:
    NormalizerChoice getNormalizerChoice() const override { return { NormalizerChoice::Kind::logarithmic, 0.0f }; }
};

TEST_F (SliceModeEditorWindow, AParameterItsNormalizerCannotMapIsShownAndNeverWritten)
{
    path ("editLoop.balance.snapMode").getValue()->setFromInt (slices);
    pumpPendingMessages();
    ASSERT_LT (path ("editLoop.balance.slices").getMinimum()->getAsDouble(), 0.0);
    const auto before = entries ("editLoop.balance.slices");
    LogarithmicBalanceEditor editor (owner);
    show (editor, side);
    EXPECT_FALSE (editor.isWritable());

    dragThroughPeer (editor, piePoint (2, 0.2), piePoint (5, 0.9));
    pumpPendingMessages();

    EXPECT_EQ (entries ("editLoop.balance.slices"), before);
    // Nor did a release copy the eight slices to the other keys, which keep their own count.
    EXPECT_NE (entries (keyPath (2, "balance.slices")).size(), before.size());
}
} // namespace
