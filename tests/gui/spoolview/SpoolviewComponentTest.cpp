#include "gui/look/Palette.h"
#include "tests/gui/support/SpoolviewOffScreen.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

juce::StringArray choiceTexts (const hrbControllableAPI::Parameter& parameter)
{
    juce::StringArray texts;
    for (const auto& choice : parameter.getChoices()->getArray())
        texts.add (choice->getAsString());
    return texts;
}

// The selector follows the loop shown: its value and choices come from the new edit loop's snap
// mode, and no loop's snap mode is written in return.
TEST_F (SpoolviewOffScreen, ShowingAnotherLoopCopiesItsSnapModeAndWritesNothingBack)
{
    loopParameter (3, "loopSnapMode").getValue()->setFromInt (8);
    loopParameter (5, "loopSnapMode").getValue()->setFromInt (32);
    NotificationCounter third (loopParameter (3, "loopSnapMode")), fifth (loopParameter (5, "loopSnapMode")),
        sync (engine().getMasterChain().getTriggerSync().getSnapModeParameter());

    keyboard.selectSingleKey (5);
    EXPECT_EQ (settledSnapText ("1/32"), "1/32");
    EXPECT_EQ (choiceTexts (view.getActiveSnapModeParameter()), choiceTexts (loopParameter (5, "loopSnapMode")));
    EXPECT_TRUE (choiceTexts (view.getActiveSnapModeParameter()).contains ("Off"));

    keyboard.selectSingleKey (3);
    EXPECT_EQ (settledSnapText ("1/8"), "1/8");

    pumpPendingMessages (100);
    EXPECT_EQ (third.count + fifth.count + sync.count, 0);
    EXPECT_EQ (loopParameter (3, "loopSnapMode").getValue()->getAsInt(), 8);
    EXPECT_EQ (loopParameter (5, "loopSnapMode").getValue()->getAsInt(), 32);
}

struct SnapChoiceCase
{
    const char* text;
    int mode, gridEntries;
};

void PrintTo (const SnapChoiceCase& c, std::ostream* os)
{
    *os << c.text;
}

class SnapChoice : public SpoolviewOffScreen, public ::testing::WithParamInterface<SnapChoiceCase>
{
};

// A choice written into the selector as the key area's combo box writes it (its text) sets the
// edit loop's snap mode, and with it the grid that markers snap to; the other keys keep theirs.
TEST_P (SnapChoice, SetsTheEditLoopsSnapModeAndGrid)
{
    const auto& c = GetParam();
    keyboard.selectSingleKey (6);
    settledSnapText ("1/16");

    view.getActiveSnapModeParameter().getValue()->setFromString (c.text);

    EXPECT_EQ (loopParameter (6, "loopSnapMode").getValue()->getAsInt(), c.mode);
    EXPECT_EQ (loopParameter (6, "loopSnapTimes").getValueList()->size(), c.gridEntries);
    EXPECT_EQ (loopParameter (7, "loopSnapMode").getValue()->getAsInt(), 16);
    EXPECT_EQ (engine().getMasterChain().getTriggerSync().getSnapModeParameter().getValue()->getAsInt(), 4);
    EXPECT_EQ (view.getSnapModeLabel(), "Spoolview Snap");
}

INSTANTIATE_TEST_SUITE_P (Choices, SnapChoice,
                          ::testing::Values (SnapChoiceCase { "1/4", 4, 5 }, SnapChoiceCase { "1/64", 64, 65 }, SnapChoiceCase { "Off", 1024, 1025 }),
                          [] (const auto& tested) { return tested.param.mode == 1024 ? std::string ("Off") : "Mode" + std::to_string (tested.param.mode); });

//==================================================================================================

/** Distances from the centre, of D; angles as fractions of the loop. */
juce::Colour pixelAt (const juce::Image& image, double fraction, float radius)
{
    const juce::Point<float> centre { side / 2.0f, side / 2.0f };
    const auto point = centre.getPointOnCircumference (radius * side, juce::MathConstants<float>::twoPi * (float) fraction);
    return image.getPixelAt ((int) point.x, (int) point.y);
}

/** The reddest pixel on the radius at the angle between the two distances (of D): a thin ring
    drawn there covers no pixel fully. */
juce::Colour reddestBetween (const juce::Image& image, double fraction, float from, float to)
{
    juce::Colour reddest;
    for (float radius = from; radius <= to; radius += 0.5f / side)
        if (const auto colour = pixelAt (image, fraction, radius); colour.getRed() > reddest.getRed())
            reddest = colour;
    return reddest;
}

bool isHighlight (juce::Colour colour)
{
    return colour.getRed() > 240 && std::abs (colour.getGreen() - 0x5c) < 12 && colour.getBlue() < 12;
}

bool isDark (juce::Colour colour)
{
    return colour.getBrightness() < 0.1f;
}

struct PaintCase
{
    const char* name;
    bool loaded;
};

void PrintTo (const PaintCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolviewPainting : public SpoolviewOffScreen, public ::testing::WithParamInterface<PaintCase>
{
};

// With the pending range over the first half and a quarter grid: the ticks outside the band show
// in full orange, the band in half-transparent orange, the end flag in full orange on the band;
// a full-scale sample fills the ring between half and full waveform radius, an empty key leaves it
// black. R = 0.4 D: the ticks run from 0.368 D to 0.4 D; the waveform's full radius is 0.36 D.
TEST_P (SpoolviewPainting, ShowsRingsGridMarkersRangeAndTheWaveformOfALoadedLoop)
{
    const auto& c = GetParam();
    keyboard.selectSingleKey (2);
    if (c.loaded)
        EngineFixture::playConstantSample (engine(), 2, 1.0f, 4410);
    path ("editLoop.loopSnapMode").getValue()->setFromInt (4);
    path ("editLoop.nextBeginLoop").getValue()->setFromDouble (0.0);
    path ("editLoop.nextLoopLength").getValue()->setFromDouble (0.5);
    pumpPendingMessages (100);

    const auto image = view.createComponentSnapshot (view.getLocalBounds());

    EXPECT_TRUE (isHighlight (pixelAt (image, 0.75, 0.385f))) << "tick at 9 o'clock";
    EXPECT_TRUE (isDark (pixelAt (image, 0.625, 0.385f))) << "ring between ticks outside the range";
    const auto band = pixelAt (image, 0.375, 0.385f);
    EXPECT_NEAR (band.getRed(), 0x80, 8) << "pending range band";
    EXPECT_NEAR (band.getGreen(), 0x2e, 8) << "pending range band";
    EXPECT_TRUE (isHighlight (pixelAt (image, 0.5 - 0.005, 0.38f))) << "end marker flag";
    EXPECT_GT (reddestBetween (image, 0.625, 0.39f, 0.41f).getRed(), 150) << "ring at R";
    const auto dimRing = pixelAt (image, 0.625, 0.415f);
    EXPECT_NEAR (dimRing.getRed(), 0xb6, 8) << "ring at 0.415 D";
    EXPECT_NEAR (dimRing.getGreen(), 0x41, 8) << "ring at 0.415 D";
    EXPECT_EQ (isHighlight (pixelAt (image, 0.3, 0.3f)), c.loaded) << "waveform";
    EXPECT_EQ (isHighlight (pixelAt (image, 0.8, 0.3f)), c.loaded) << "waveform outside the range";
    EXPECT_TRUE (isDark (pixelAt (image, 0.3, 0.1f))) << "inside the waveform";
}

INSTANTIATE_TEST_SUITE_P (Keys, SpoolviewPainting, ::testing::Values (PaintCase { "EmptyKey", false }, PaintCase { "LoadedKey", true }),
                          [] (const auto& tested) { return std::string (tested.param.name); });
} // namespace

namespace
{
// The cursor follows the play position: its line points at it, and a move repaints only the thin
// wedges around the old and the new line, unless the view waits for a full repaint after a change
// it observed; then the whole view.
TEST_F (SpoolviewOffScreen, TheCursorRepaintsOnlyItsWedgeUnlessTheViewWaitsForAFullRepaint)
{
    auto& cursor = view.getCursor();
    auto& time = path ("editLoop.currentTime");
    pumpPendingMessages (100);
    view.createComponentSnapshot (view.getLocalBounds());
    ASSERT_FALSE (view.isFullRepaintPending());

    time.getValue()->setFromDouble (0.25);
    cursor.update();
    const auto square = cursor.getLocalBounds().toFloat();
    EXPECT_LT (cursor.getCursorLine().getEnd().getDistanceFrom ({ square.getRight(), square.getCentreY() }), 0.01f);
    view.createComponentSnapshot (view.getLocalBounds());

    // A step of 0.01 of the loop: the wedges left and entered lie at 3 o'clock.
    time.getValue()->setFromDouble (0.26);
    cursor.update();
    const auto area = cursor.getLastRepaintArea();
    EXPECT_TRUE (area.contains (cursor.getCursorLine().getEnd().roundToInt()));
    EXPECT_TRUE (area.contains (square.getCentre().roundToInt()));
    EXPECT_LT (area.getHeight(), cursor.getHeight() / 4) << area.toString();
    EXPECT_GT (area.getWidth(), cursor.getWidth() / 2 - 4) << area.toString();

    path ("editLoop.loopSnapMode").getValue()->setFromInt (8);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.isFullRepaintPending(); }, 2000));
    time.getValue()->setFromDouble (0.5);
    cursor.update();
    EXPECT_EQ (cursor.getLastRepaintArea(), cursor.getLocalArea (&view, view.getLocalBounds()));
}
} // namespace

namespace
{
struct ResetCase
{
    const char* name;
    void (SpoolviewComponent::*reset)() const;
    bool adjusts;
};

void PrintTo (const ResetCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolviewReset : public SpoolviewOffScreen, public ::testing::WithParamInterface<ResetCase>
{
};

// Both resets give every selected key the whole sample as its pending range and leave the keys
// outside the selection alone; "reset all" also has every selected key prepare its sample again.
TEST_P (SpoolviewReset, GivesEverySelectedKeyTheWholeSample)
{
    const auto& c = GetParam();
    for (const int slot : { 2, 3, 4 })
    {
        loopParameter (slot, "nextBeginLoop").getValue()->setFromDouble (0.25);
        loopParameter (slot, "nextLoopLength").getValue()->setFromDouble (0.5);
    }
    keyboard.selectSingleKey (2);
    keyboard.addToSelection (3);
    NotificationCounter adjustingSecond (loopParameter (2, "adjusting")), adjustingThird (loopParameter (3, "adjusting"));

    (view.*c.reset)();

    for (const int slot : { 2, 3 })
    {
        EXPECT_EQ (loopParameter (slot, "nextBeginLoop").getValue()->getAsDouble(), 0.0) << slot;
        EXPECT_EQ (loopParameter (slot, "nextLoopLength").getValue()->getAsDouble(), 1.0) << slot;
    }
    EXPECT_EQ (loopParameter (4, "nextBeginLoop").getValue()->getAsDouble(), 0.25);
    EXPECT_EQ (loopParameter (4, "nextLoopLength").getValue()->getAsDouble(), 0.5);
    EXPECT_EQ (adjustingSecond.count > 0, c.adjusts);
    EXPECT_EQ (adjustingThird.count > 0, c.adjusts);
}

INSTANTIATE_TEST_SUITE_P (Resets, SpoolviewReset,
                          ::testing::Values (ResetCase { "ActiveParameter", &SpoolviewComponent::resetActiveParameter, false },
                                             ResetCase { "AllParameters", &SpoolviewComponent::resetAllParameters, true }),
                          [] (const auto& tested) { return std::string (tested.param.name); });
} // namespace

namespace
{
/** Which editors a case opens: an index into the view's lists, −1 for none. */
struct OpenCase
{
    const char* name;
    int xy, slice;
    bool sliceModeBefore;
    /** What shows afterwards: the XY editor, the slice editor; the slice mode; the active one
        (0 none, 1 the XY editor, 2 the slice editor). */
    bool xyShown, sliceShown, sliceModeAfter;
    int active;
};

void PrintTo (const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Envelope, Time, PitchFormant, VolumePan, CutoffResonance, Reverse, Loop; Resampling, Pitch,
// Formant, gain, balance, Cutoff, Resonance, Reverse.
constexpr int envelopePad = 0, pitchFormantPad = 2, volumePad = 3, gainSlices = 3, pitchSlices = 1;

class SpoolviewEditors : public SpoolviewOffScreen, public ::testing::WithParamInterface<OpenCase>
{
protected:
    int visibleEditors() const
    {
        int shown = 0;
        for (auto* editor : view.getXyEditors())
            shown += editor->isVisible() ? 1 : 0;
        for (auto* editor : view.getSliceEditors())
            shown += editor->isVisible() ? 1 : 0;
        return shown;
    }
};

// One pad and one slice editor at most show, the slice editor in slice mode or without a pad; a
// pad without a slice editor ends slice mode.
TEST_P (SpoolviewEditors, OpenOnlyTheEditorsTheModeShows)
{
    const auto& c = GetParam();
    view.showDefaultEditors();
    view.setSliceMode (c.sliceModeBefore);
    auto* xy = c.xy >= 0 ? view.getXyEditors()[c.xy] : nullptr;
    auto* slice = c.slice >= 0 ? view.getSliceEditors()[c.slice] : nullptr;

    view.setActiveEditors (xy, slice);

    EXPECT_EQ (xy != nullptr && xy->isVisible(), c.xyShown);
    EXPECT_EQ (slice != nullptr && slice->isVisible(), c.sliceShown);
    EXPECT_EQ (visibleEditors(), (c.xyShown ? 1 : 0) + (c.sliceShown ? 1 : 0));
    EXPECT_EQ (view.isSliceMode(), c.sliceModeAfter);
    const juce::Component* active[] = { nullptr, xy, slice };
    EXPECT_EQ (view.getActiveEditor(), active[c.active]);
}

INSTANTIATE_TEST_SUITE_P (Cases, SpoolviewEditors,
                          ::testing::Values (OpenCase { "PadInPadMode", volumePad, gainSlices, false, true, false, false, 1 },
                                             OpenCase { "SlicesInSliceMode", volumePad, gainSlices, true, false, true, true, 2 },
                                             OpenCase { "PadWithoutSlicesEndsSliceMode", envelopePad, -1, true, true, false, false, 1 },
                                             OpenCase { "SlicesWithoutPad", -1, gainSlices, false, false, true, false, 0 },
                                             OpenCase { "NoneShowsTheWaveform", -1, -1, true, false, false, true, 0 }),
                          [] (const auto& tested) { return std::string (tested.param.name); });

// In slice mode the selector is the open slice editor's slice count: its caption names the
// editor, a choice cuts that parameter's slices and leaves the loop's grid alone.
TEST_F (SpoolviewOffScreen, InSliceModeTheSelectorCutsTheOpenEditorsSlices)
{
    keyboard.selectSingleKey (6);
    settledSnapText ("1/16");
    loopParameter (6, "gain.snapMode").getValue()->setFromInt (4);
    view.showDefaultEditors();
    view.setSliceMode (true);

    EXPECT_EQ (view.getSnapModeLabel(), "Volume Snap");
    EXPECT_EQ (view.getActiveSnapModeParameter().getValue()->getAsString(), "1/4");

    view.getActiveSnapModeParameter().getValue()->setFromString ("1/8");
    EXPECT_EQ (loopParameter (6, "gain.snapMode").getValue()->getAsInt(), 8);
    EXPECT_EQ (loopParameter (6, "loopSnapMode").getValue()->getAsInt(), 16);

    view.setSliceMode (false);
    EXPECT_EQ (view.getSnapModeLabel(), "Spoolview Snap");
    EXPECT_EQ (view.getActiveSnapModeParameter().getValue()->getAsString(), "1/16");
}

// A new loop grid cuts the slices of every slice editor still at its defaults the same way; an
// edited one keeps its cut, and "Off" cuts none.
TEST_F (SpoolviewOffScreen, ANewGridCutsTheUneditedSliceEditorsAlike)
{
    keyboard.selectSingleKey (6);
    settledSnapText ("1/16");
    loopParameter (6, "pitchSemitones.snapMode").getValue()->setFromInt (4);
    pumpPendingMessages (100);
    ASSERT_EQ (loopParameter (6, "pitchSemitones.slices").getValueList()->size(), 4);
    loopParameter (6, "pitchSemitones.slices").getValueList()->get (1)->setFromDouble (3.0);

    view.getActiveSnapModeParameter().getValue()->setFromString ("1/8");
    EXPECT_EQ (loopParameter (6, "loopSnapMode").getValue()->getAsInt(), 8);
    for (const char* family : { "gain", "balance", "reverse", "resamplingRatio", "filterQ" })
        EXPECT_EQ (loopParameter (6, (juce::String (family) + ".snapMode").toRawUTF8()).getValue()->getAsInt(), 8) << family;
    EXPECT_EQ (loopParameter (6, "pitchSemitones.snapMode").getValue()->getAsInt(), 4);

    view.getActiveSnapModeParameter().getValue()->setFromString ("Off");
    EXPECT_EQ (loopParameter (6, "loopSnapMode").getValue()->getAsInt(), 1024);
    EXPECT_EQ (loopParameter (6, "gain.snapMode").getValue()->getAsInt(), 8);
}

// "RESET PAR" resets what is open: the slices of the open slice editor in slice mode, the pad's
// parameters otherwise; on every selected key, and the loop range stays.
TEST_F (SpoolviewOffScreen, ResettingTheActiveParameterResetsTheOpenEditorsValues)
{
    keyboard.selectSingleKey (2);
    keyboard.addToSelection (3);
    for (const int slot : { 2, 3 })
    {
        loopParameter (slot, "pitchSemitones.snapMode").getValue()->setFromInt (4);
        loopParameter (slot, "gain.xyMode").getValue()->setFromDouble (0.2);
        loopParameter (slot, "balance.xyMode").getValue()->setFromDouble (0.7);
        loopParameter (slot, "nextBeginLoop").getValue()->setFromDouble (0.25);
    }
    pumpPendingMessages (100);
    for (const int slot : { 2, 3 })
        loopParameter (slot, "pitchSemitones.slices").getValueList()->get (2)->setFromDouble (5.0);
    NotificationCounter adjusting (loopParameter (3, "adjusting"));

    view.setActiveEditors (view.getXyEditors()[pitchFormantPad], view.getSliceEditors()[pitchSlices]);
    view.setSliceMode (true);
    view.resetActiveParameter();

    const double pitchDefault = loopParameter (2, "pitchSemitones.slices").getDefaultValue()->getAsDouble();
    for (const int slot : { 2, 3 })
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (loopParameter (slot, "pitchSemitones.slices").getValueList()->get (i)->getAsDouble(), pitchDefault) << slot;
        EXPECT_EQ (loopParameter (slot, "gain.xyMode").getValue()->getAsDouble(), 0.2) << slot;
    }
    EXPECT_GT (adjusting.count, 0);

    view.showDefaultEditors();
    view.setSliceMode (false);
    view.resetActiveParameter();

    for (const int slot : { 2, 3 })
    {
        for (const char* name : { "gain.xyMode", "balance.xyMode" })
            EXPECT_EQ (loopParameter (slot, name).getValue()->getAsDouble(), loopParameter (slot, name).getDefaultValue()->getAsDouble())
                << slot << " " << name;
        EXPECT_EQ (loopParameter (slot, "nextBeginLoop").getValue()->getAsDouble(), 0.25) << slot;
    }
}

// "RESET ALL" gives every editor's parameters and slices their defaults besides the range.
TEST_F (SpoolviewOffScreen, ResettingAllParametersResetsEveryEditorsValues)
{
    keyboard.selectSingleKey (2);
    keyboard.addToSelection (3);
    for (const int slot : { 2, 3 })
    {
        loopParameter (slot, "gain.snapMode").getValue()->setFromInt (4);
        loopParameter (slot, "balance.xyMode").getValue()->setFromDouble (0.7);
        loopParameter (slot, "resamplingRatio.xyMode").getValue()->setFromDouble (2.0);
        loopParameter (slot, "relativeBpm").getValue()->setFromDouble (2.0);
    }
    pumpPendingMessages (100);
    for (const int slot : { 2, 3 })
        loopParameter (slot, "gain.slices").getValueList()->get (0)->setFromDouble (0.1);

    view.resetAllParameters();

    for (const int slot : { 2, 3 })
    {
        const auto& slices = loopParameter (slot, "gain.slices");
        EXPECT_EQ (slices.getValueList()->get (0)->getAsDouble(), slices.getDefaultValue()->getAsDouble()) << slot;
        // The pads' parameters, the time editor's tempo among them.
        for (const char* name : { "balance.xyMode", "resamplingRatio.xyMode", "relativeBpm" })
            EXPECT_EQ (loopParameter (slot, name).getValue()->getAsDouble(), loopParameter (slot, name).getDefaultValue()->getAsDouble())
                << slot << " " << name;
    }
}
} // namespace
