#include "gui/spoolview/tabs/SpoolviewTab.h"

#include "gui/keys/KeyAssignmentArea.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/time/XyModeEditorTime.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/SpoolviewOnScreen.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The tabs in the order the loop view builds them. */
enum Tab
{
    envelope,
    time,
    pitch,
    formant,
    volume,
    panorama,
    cutoff,
    resonance,
    reverse,
    loop,
    resetPar,
    sequence,
    spoolview,
    edit,
    resetAll
};

constexpr int selectedKeys[] = { editLoop, otherSelected[0], otherSelected[1] };

/** The product's loop view with three loaded keys selected, clicked on its tabs through the
    window. */
class SpoolviewTabsOnScreen : public SpoolviewOnScreen
{
protected:
    SpoolviewTabsOnScreen()
    {
        auto& area = product.getMainComponent().getKeyAssignmentArea();
        for (auto* child : area.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "Spoolview Snap")
                snapCaption = label;
    }

    SpoolviewTab& tab (Tab which) const { return *view().getTabs()[which]; }

    /** A click in the middle of the tab's band at its centre angle, through the window. */
    void click (Tab which) const
    {
        auto& target = tab (which);
        const auto bounds = target.getLocalBounds().toFloat();
        const float middleOfBand = 0.95f * (bounds.getWidth() - 2.0f) / 2.0f;
        clickThroughPeer (target, bounds.getCentre().getPointOnCircumference (middleOfBand, target.getAngle()).roundToInt());
    }

    /** The labels of the tabs drawn as active, in ring order. */
    juce::String activeTabs() const
    {
        juce::StringArray labels;
        for (auto* candidate : view().getTabs())
            if (candidate->isActive())
                labels.add (candidate->getLabel());
        return labels.joinIntoString (" ");
    }

    juce::String keyPath (int slot, const juce::String& name) const { return "loop" + juce::String (slot) + "." + name; }

    /** The parameters' values on the key, as texts. */
    juce::StringArray capture (int slot, const juce::StringArray& names) const
    {
        juce::StringArray values;
        for (const auto& name : names)
            values.add (name + "=" + path (keyPath (slot, name)).getValue()->getAsString());
        return values;
    }

    /** The parameters' defaults, as capture writes them. */
    juce::StringArray defaults (const juce::StringArray& names) const
    {
        juce::StringArray values;
        for (const auto& name : names)
            values.add (name + "=" + path (keyPath (editLoop, name)).getDefaultValue()->getAsString());
        return values;
    }

    void setOnSelection (const juce::String& name, double value) const
    {
        for (const int slot : selectedKeys)
            path (keyPath (slot, name)).getValue()->setFromDouble (value);
    }

    juce::Label* snapCaption = nullptr;
};

/** Tabs clicked in turn, and what shows after them: the open pad and slice editor (indices into
    the loop view's lists, −1 for none), slice mode, the active editor (0 none, 1 the pad, 2 the
    slice editor), the tabs drawn as active, whether SEQUENCE takes clicks, and the key area's
    snap caption. */
struct TabClickCase
{
    const char* name;
    std::vector<Tab> clicks;
    int xy, slice;
    bool sliceMode;
    int active;
    const char* activeTabs;
    bool sequenceEnabled;
    const char* caption;
};

using vendril::test::caseName;
using vendril::test::operator<<;

class TabClicks : public SpoolviewTabsOnScreen, public ::testing::WithParamInterface<TabClickCase>
{
};

TEST_P (TabClicks, OpenAndCloseTheEditorsAndSwitchSliceMode)
{
    const auto& c = GetParam();
    ASSERT_NE (snapCaption, nullptr);

    for (const auto which : c.clicks)
        click (which);

    auto* xy = c.xy >= 0 ? view().getXyEditors()[c.xy] : nullptr;
    auto* slice = c.slice >= 0 ? view().getSliceEditors()[c.slice] : nullptr;
    EXPECT_EQ (view().getActiveXyEditor(), xy);
    EXPECT_EQ (view().getActiveSliceEditor(), slice);
    EXPECT_EQ (view().isSliceMode(), c.sliceMode);
    const juce::Component* active[] = { nullptr, xy, slice };
    EXPECT_EQ (view().getActiveEditor(), active[c.active]);
    EXPECT_TRUE (active[c.active] == nullptr || active[c.active]->isVisible());
    EXPECT_EQ (activeTabs(), c.activeTabs);
    EXPECT_EQ (tab (sequence).isTabEnabled(), c.sequenceEnabled);

    pumpMessagesUntil ([&] { return snapCaption->getText() == c.caption; }, 2000);
    EXPECT_EQ (snapCaption->getText(), c.caption);
}

// Pads: Envelope 0, Time 1, PitchFormant 2, VolumePan 3, CutoffResonance 4, Reverse 5, Loop 6.
// Slice editors: Resampling 0, Pitch 1, Formant 2, gain 3, balance 4, Cutoff 5, Resonance 6, Reverse 7.
INSTANTIATE_TEST_SUITE_P (
    Table, TabClicks,
    ::testing::Values (TabClickCase { "ModeTabOpensItsPad", { time }, 1, 0, false, 1, "TIME EDIT", true, "Spoolview Snap" },
                       TabClickCase { "SameTabTwiceClosesIt", { time, time }, -1, -1, false, 0, "SPOOLVIEW", true, "Spoolview Snap" },
                       TabClickCase { "AnotherModeTabSwitches", { time, cutoff }, 4, 5, false, 1, "CUTOFF RESONANCE EDIT", true, "Spoolview Snap" },
                       TabClickCase { "PitchAndFormantShareOnePad", { pitch, formant }, -1, -1, false, 0, "SPOOLVIEW", true, "Spoolview Snap" },
                       TabClickCase { "InSliceModePitchAndFormantOpenTheirOwnSlices", { sequence, pitch, formant }, 2, 2, true, 2, "FORMANT SEQUENCE", true, "Formant Snap" },
                       TabClickCase { "EnvelopeEndsSliceMode", { sequence, envelope }, 0, -1, false, 1, "ENVELOPE EDIT", false, "Spoolview Snap" },
                       TabClickCase { "SequenceIgnoresClicksWhileEnvelopeIsOpen", { envelope, sequence }, 0, -1, false, 1, "ENVELOPE EDIT", false, "Spoolview Snap" },
                       TabClickCase { "EditOpensTheVolumePad", { edit }, 3, 3, false, 1, "VOLUME PANORAMA EDIT", true, "Spoolview Snap" },
                       TabClickCase { "SequenceOpensTheVolumeSlices", { sequence }, 3, 3, true, 2, "VOLUME SEQUENCE", true, "Volume Snap" },
                       TabClickCase { "EditShowsTheOpenModesPad", { sequence, resonance, edit }, 4, 6, false, 1, "CUTOFF RESONANCE EDIT", true, "Spoolview Snap" },
                       TabClickCase { "SameTabTwiceInSliceModeClosesIt", { sequence, reverse, reverse }, -1, -1, true, 0, "SPOOLVIEW", true, "Spoolview Snap" },
                       TabClickCase { "SpoolviewClosesTheEditors", { cutoff, spoolview }, -1, -1, false, 0, "SPOOLVIEW", true, "Spoolview Snap" },
                       TabClickCase { "LoopOpensNothing", { volume, loop }, 3, 3, false, 1, "VOLUME PANORAMA EDIT", true, "Spoolview Snap" }),
    caseName<TabClickCase>);

// LOOP switches looping of the whole selection and names the edit loop's state; keys outside the
// selection keep theirs.
TEST_F (SpoolviewTabsOnScreen, LoopSwitchesLoopingOnEverySelectedKey)
{
    const auto looping = [&] {
        juce::Array<bool> states;
        for (const int slot : selectedKeys)
            states.add (path (keyPath (slot, "loopingEnabled")).getValue()->getAsBool());
        return states;
    };
    ASSERT_EQ (looping(), juce::Array<bool> ({ true, true, true }));
    EXPECT_EQ (tab (loop).getLabel(), "LOOP");

    click (loop);
    EXPECT_EQ (looping(), juce::Array<bool> ({ false, false, false }));
    EXPECT_EQ (tab (loop).getLabel(), "SINGLE");
    EXPECT_EQ (view().getActiveEditor(), nullptr);
    EXPECT_TRUE (path (keyPath (3, "loopingEnabled")).getValue()->getAsBool()) << "a key outside the selection";

    click (loop);
    EXPECT_EQ (looping(), juce::Array<bool> ({ true, true, true }));
    EXPECT_EQ (tab (loop).getLabel(), "LOOP");
    EXPECT_EQ (view().getActiveEditor(), nullptr);
}

// RESET PAR with PITCH open: the pitch and formant of every selected key return to their
// defaults, the keys prepare their samples again, and other modes keep their values.
TEST_F (SpoolviewTabsOnScreen, ResetParReturnsTheOpenModesParametersOnEverySelectedKey)
{
    const juce::StringArray opened { "pitchSemitones.xyMode", "formantFactor.xyMode" };
    click (pitch);
    setOnSelection ("pitchSemitones.xyMode", 5.0);
    setOnSelection ("formantFactor.xyMode", 1.5);
    setOnSelection ("filterQ.xyMode", 2.0);
    pumpPendingMessages (100);
    for (const int slot : selectedKeys)
        ASSERT_NE (capture (slot, opened), defaults (opened)) << slot;
    NotificationCounter adjusting[] = { NotificationCounter (path (keyPath (selectedKeys[0], "adjusting"))),
                                        NotificationCounter (path (keyPath (selectedKeys[1], "adjusting"))),
                                        NotificationCounter (path (keyPath (selectedKeys[2], "adjusting"))) };

    click (resetPar);

    for (int i = 0; i < 3; ++i)
    {
        const int slot = selectedKeys[i];
        EXPECT_EQ (capture (slot, opened), defaults (opened)) << slot;
        EXPECT_EQ (path (keyPath (slot, "filterQ.xyMode")).getValue()->getAsDouble(), 2.0) << slot;
        EXPECT_GT (adjusting[i].count, 0) << slot;
    }
    EXPECT_EQ (view().getActiveXyEditor(), view().getXyEditors()[2]) << "the pitch pad stays open";
}

// RESET ALL: every mode's parameters and the range return to their defaults on every selected
// key, and the keys prepare their samples again.
TEST_F (SpoolviewTabsOnScreen, ResetAllReturnsEveryModeAndTheRangeOnEverySelectedKey)
{
    const juce::StringArray every { "envelopeAttack", "envelopeRelease", "resamplingRatio.xyMode", "relativeBpm", "pitchSemitones.xyMode",
                                    "formantFactor.xyMode", "gain.xyMode", "balance.xyMode", "filterFrequency.xyMode", "filterQ.xyMode",
                                    "globalReverse", "loopingEnabled", "nextBeginLoop", "nextLoopLength" };
    const std::pair<const char*, double> edits[] = { { "envelopeAttack", 0.5 }, { "resamplingRatio.xyMode", 2.0 }, { "relativeBpm", 2.0 }, { "pitchSemitones.xyMode", 3.0 }, { "gain.xyMode", 0.3 }, { "balance.xyMode", 0.8 }, { "filterQ.xyMode", 2.0 }, { "globalReverse", 1.0 }, { "loopingEnabled", 0.0 }, { "nextBeginLoop", 0.25 }, { "nextLoopLength", 0.5 } };
    for (const auto& [name, value] : edits)
        setOnSelection (name, value);
    pumpPendingMessages (100);
    for (const int slot : selectedKeys)
        ASSERT_NE (capture (slot, every), defaults (every)) << slot;
    NotificationCounter adjusting (path (keyPath (otherSelected[1], "adjusting")));

    click (resetAll);

    for (const int slot : selectedKeys)
        EXPECT_EQ (capture (slot, every), defaults (every)) << slot;
    EXPECT_GT (adjusting.count, 0);
}
} // namespace

namespace
{
// The caption names the snap target even when switching to it leaves the snap choice as it was.
TEST_F (SpoolviewTabsOnScreen, TheSnapCaptionFollowsSliceModeWhenTheSnapChoiceStaysTheSame)
{
    ASSERT_NE (snapCaption, nullptr);
    ASSERT_EQ (path ("editLoop.loopSnapMode").getValue()->getAsInt(), 4);
    path ("editLoop.gain.snapMode").getValue()->setFromInt (4);
    pumpPendingMessages (100);

    click (sequence);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return snapCaption->getText() == "Volume Snap"; }, 2000)) << snapCaption->getText();
    click (edit);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return snapCaption->getText() == "Spoolview Snap"; }, 2000)) << snapCaption->getText();
}
} // namespace

namespace
{
/** The ring as drawn with one mode tab clicked open, kept as a picture for a person to look at,
    and probed along the tabs' centre angles. */
class RingPicture : public SpoolviewTabsOnScreen
{
protected:
    /** A picture of the loop view after a click on the tab; kept under the name. */
    juce::Image pictureWith (Tab opened, const juce::String& name)
    {
        click (opened);
        pumpPendingMessages (100);
        // Taken from the opaque screen, so that the tabs show over what lies beneath them.
        auto image = screen().createComponentSnapshot (view().getBounds());
        keepScreenshot (image, name);
        return image;
    }

    /** The outer edge of the tab's segment in the loop view, at its centre angle, and the
        outward direction there. */
    std::pair<juce::Point<float>, juce::Point<float>> outerEdge (Tab which) const
    {
        const auto& target = tab (which);
        const auto bounds = target.getBounds().toFloat();
        const auto centre = bounds.getCentre();
        const auto edge = centre.getPointOnCircumference ((bounds.getWidth() - 2.0f) / 2.0f, target.getAngle());
        return { edge, (edge - centre) / edge.getDistanceFrom (centre) };
    }

    /** The pixels on the line across the tab's outer edge, from 3 px inside to 1 px outside, in
        quarter-pixel steps (repeats left out). */
    juce::Array<juce::Colour> acrossOuterEdge (const juce::Image& image, Tab which) const
    {
        const auto [edge, outward] = outerEdge (which);
        juce::Array<juce::Point<int>> seen;
        juce::Array<juce::Colour> colours;
        for (float along = -3.0f; along <= 1.0f; along += 0.25f)
        {
            const auto pixel = (edge + outward * along).toInt();
            if (seen.addIfNotAlreadyThere (pixel))
                colours.add (image.getPixelAt (pixel.x, pixel.y));
        }
        return colours;
    }

    /** How many of the pixels across the outer edge show the colour itself. */
    int fullPixels (const juce::Image& image, Tab which, juce::Colour colour) const
    {
        int count = 0;
        for (const auto colour2 : acrossOuterEdge (image, which))
            count += isNearColour (colour2, colour, 6) ? 1 : 0;
        return count;
    }

    /** The reddest pixel across the outer edge. */
    int reddest (const juce::Image& image, Tab which) const
    {
        int red = 0;
        for (const auto colour : acrossOuterEdge (image, which))
            red = juce::jmax (red, (int) colour.getRed());
        return red;
    }

    /** The pixels of the loop view that lie well inside the tab's label glyphs (the pixel's
        centre and four points 0.4 px around it inside the glyph outlines), with the distance
        and angle of each from the circle's centre. */
    struct LabelPixel
    {
        juce::Point<int> pixel;
        float distance, angleOffset;
    };

    juce::Array<LabelPixel> labelPixels (Tab which) const
    {
        const auto& target = tab (which);
        const auto local = target.getLocalBounds().toFloat();
        const auto& glyphs = target.getLabelOutline();
        const auto area = glyphs.getBounds().getSmallestIntegerContainer();
        const auto inside = [&] (juce::Point<float> p) { return glyphs.contains (p); };

        juce::Array<LabelPixel> pixels;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const juce::Point<float> c { (float) x + 0.5f, (float) y + 0.5f };
                if (inside (c) && inside (c + juce::Point<float> (0.4f, 0.0f)) && inside (c - juce::Point<float> (0.4f, 0.0f))
                    && inside (c + juce::Point<float> (0.0f, 0.4f)) && inside (c - juce::Point<float> (0.0f, 0.4f)))
                    pixels.add ({ juce::Point<int> (x, y) + target.getPosition(), local.getCentre().getDistanceFrom (c),
                                  TabGeometry::angularOffset (target.getAngle(), local.getCentre().getAngleToPoint (c)) });
            }
        return pixels;
    }

    /** Every label lies inside its segment, away from its neighbours, and is drawn there. */
    void expectLabelsInsideTheirSegments (const juce::Image& image) const
    {
        for (int i = 0; i < view().getTabs().size(); ++i)
        {
            const auto which = (Tab) i;
            const float outer = ((float) tab (which).getWidth() - 2.0f) / 2.0f;
            const auto pixels = labelPixels (which);
            EXPECT_GE (pixels.size(), 10) << tab (which).getLabel();
            int drawn = 0;
            for (const auto& p : pixels)
            {
                EXPECT_GT (p.distance, TabGeometry::innerProportion * outer) << tab (which).getLabel();
                EXPECT_LT (p.distance, outer) << tab (which).getLabel();
                EXPECT_LT (std::abs (p.angleOffset), TabGeometry::segmentWidth / 2.0f) << tab (which).getLabel();
                drawn += image.getPixelAt (p.pixel.x, p.pixel.y).getRed() > 0x50 ? 1 : 0;
            }
            EXPECT_GE (drawn, pixels.size() * 9 / 10) << tab (which).getLabel() << ": " << drawn << " of " << pixels.size();
        }
    }
};

// TIME open: its outline is the highlight, 3 px wide (at least two pixels across it in the full
// colour); an enabled tab that is neither open nor hovered (PITCH) is drawn dim, 1.5 px wide.
TEST_F (RingPicture, TimeOpenShowsItsThickOutlineInTheHighlight)
{
    const auto image = pictureWith (time, "SpoolviewRingTimeOpen");

    EXPECT_GE (fullPixels (image, time, Palette::highlightColour), 2);
    EXPECT_EQ (fullPixels (image, pitch, Palette::highlightColour), 0);
    EXPECT_LE (fullPixels (image, pitch, Palette::highlightDimColour), 1);
    EXPECT_NEAR (reddest (image, pitch), Palette::highlightDimColour.getRed(), 0x10);
    EXPECT_NEAR (reddest (image, sequence), Palette::highlightDimColour.getRed(), 0x10) << "SEQUENCE takes clicks with TIME open";
    expectLabelsInsideTheirSegments (image);
}

// ENVELOPE open: its outline is the highlight, 3 px wide; SEQUENCE, which ignores clicks now, is
// drawn at half alpha: its reddest pixel about half of an enabled action tab's.
TEST_F (RingPicture, EnvelopeOpenShowsSequenceAtHalfAlpha)
{
    const auto image = pictureWith (envelope, "SpoolviewRingEnvelopeOpen");

    EXPECT_GE (fullPixels (image, envelope, Palette::highlightColour), 2);
    const int enabled = reddest (image, resetPar);
    const int disabled = reddest (image, sequence);
    EXPECT_NEAR (enabled, Palette::highlightDimColour.getRed(), 0x10);
    EXPECT_NEAR (disabled, enabled / 2, 0x10);
    expectLabelsInsideTheirSegments (image);
}
} // namespace

namespace
{
/** What the processor's host parameters announce, in order: "b" for a gesture's begin, "v" for a
    value change, "e" for a gesture's end, per host parameter index. */
struct HostParameterLog final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float) override { events[index] += "v"; }
    void parameterGestureChanged (int index, bool starting) override { events[index] += starting ? "b" : "e"; }

    /** Every host parameter's gestures, begins and ends alike. */
    int gestures() const
    {
        int count = 0;
        for (const auto& [index, log] : events)
            count += log.removeCharacters ("v").length();
        return count;
    }

    std::map<int, juce::String> events;
};

/** The time editor opened with TIME in the product's loop view, every host parameter of the
    processor listened to. */
class TimeEditorInTheLoopView : public SpoolviewTabsOnScreen
{
protected:
    TimeEditorInTheLoopView()
    {
        for (auto* parameter : processor().getParameters())
            parameter->addListener (&host);
        click (time);
        editor = dynamic_cast<XyModeEditorTime*> (view().getActiveEditor());
    }

    ~TimeEditorInTheLoopView() override
    {
        for (auto* parameter : processor().getParameters())
            parameter->removeListener (&host);
    }

    /** A drag along the slider's track from its middle to beyond the end on that side. */
    void dragToTheEnd (ContinuousIncrementalSlider& slider, bool right) const
    {
        const auto middle = slider.getLocalBounds().getCentre();
        dragThroughPeer (slider, middle, middle.translated ((right ? 1 : -1) * slider.getWidth(), 0));
        pumpPendingMessages (100);
    }

    juce::Array<double> onSelection (const juce::String& name) const
    {
        juce::Array<double> values;
        for (const int slot : selectedKeys)
            values.add (path (keyPath (slot, name)).getValue()->getAsDouble());
        return values;
    }

    HostParameterLog host;
    XyModeEditorTime* editor = nullptr;
};

// The tempo is no host parameter: a drag of its slider writes it on every selected key and
// announces no host gesture at all.
TEST_F (TimeEditorInTheLoopView, TempoSliderDragWritesEverySelectedKeyWithoutAHostGesture)
{
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (path ("editLoop.relativeBpm").getAutomationHandle(), nullptr);
    const double maximum = path ("editLoop.relativeBpm").getMaximum()->getAsDouble();

    dragToTheEnd (editor->getTempoSlider(), true);

    EXPECT_EQ (onSelection ("relativeBpm"), juce::Array<double> ({ maximum, maximum, maximum }));
    EXPECT_EQ (host.gestures(), 0);
}

// The factor is the edit loop's "Resampling" host parameter: a drag of its slider writes every
// selected key, and the edit loop's host parameter changes only inside one gesture.
TEST_F (TimeEditorInTheLoopView, FactorSliderDragWritesEverySelectedKeyInsideOneHostGesture)
{
    ASSERT_NE (editor, nullptr);
    constexpr int resamplingColumn = 7;
    const int resampling = VendrilPluginProcessor::parametersPerSlot * editLoop + resamplingColumn;
    ASSERT_STREQ (VendrilPluginProcessor::getHostParameterColumns()[resamplingColumn].pathPattern, "loop$.resamplingRatio.xyMode");

    dragToTheEnd (editor->getFactorSlider(), false);

    EXPECT_EQ (onSelection ("resamplingRatio.xyMode"), juce::Array<double> ({ 0.125, 0.125, 0.125 }));
    const auto& events = host.events[resampling];
    EXPECT_TRUE (events.startsWith ("b") && events.endsWith ("e") && events.contains ("v")) << events;
    EXPECT_EQ (events.removeCharacters ("v"), "be") << events;
    EXPECT_EQ (host.gestures(), 2) << "no other host parameter's gesture";
}
} // namespace

namespace
{
// The host moves the edit loop's fine factor: within 0.005 of 1 the loop stays synchronised;
// beyond, the editor switches free mode on for every selected key and shows coarse × fine.
TEST_F (TimeEditorInTheLoopView, FineFactorFromTheHostBeyondTheThresholdTurnsFreeModeOnForTheSelection)
{
    ASSERT_NE (editor, nullptr);
    constexpr int finetuningColumn = 8;
    ASSERT_STREQ (VendrilPluginProcessor::getHostParameterColumns()[finetuningColumn].pathPattern, "loop$.resamplingRatio.fine");
    auto* finetuning = processor().getParameters()[VendrilPluginProcessor::parametersPerSlot * editLoop + finetuningColumn];
    path ("editLoop.resamplingRatio.xyMode").getValue()->setFromDouble (2.0);
    pumpPendingMessages (100);

    const auto fromHost = [&] (const char* text) {
        finetuning->setValueNotifyingHost (finetuning->getValueForText (text));
        const double expected = juce::String (text).getDoubleValue();
        return pumpMessagesUntil ([&] { return std::abs (path ("editLoop.resamplingRatio.fine").getValue()->getAsDouble() - expected) < 1e-4; }, 2000);
    };

    ASSERT_TRUE (fromHost ("1.004"));
    pumpPendingMessages (100);
    EXPECT_EQ (onSelection ("freeMode"), juce::Array<double> ({ 0.0, 0.0, 0.0 }));
    EXPECT_EQ (editor->getFactor().getValue()->getAsDouble(), 2.0);

    ASSERT_TRUE (fromHost ("1.006"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return onSelection ("freeMode") == juce::Array<double> ({ 1.0, 1.0, 1.0 }); }, 2000));
    const double fine = path ("editLoop.resamplingRatio.fine").getValue()->getAsDouble();
    EXPECT_NEAR (editor->getFactor().getValue()->getAsDouble(), 2.0 * fine, 1e-6);
    EXPECT_TRUE (editor->getSyncButton().getToggleState());
    EXPECT_EQ (path ("editLoop.resamplingRatio.xyMode").getValue()->getAsDouble(), 2.0) << "the coarse factor stays";
}
} // namespace

namespace
{
// In free mode the FACTOR box takes typed digits: "3" typed key by key through the window (a
// letter refused on the way) becomes the factor, and 3 / fine the coarse factor of every
// selected key.
TEST_F (TimeEditorInTheLoopView, FactorTypedInFreeModeSetsTheCoarseFactorOnTheSelection)
{
    ASSERT_NE (editor, nullptr);
    path ("editLoop.freeMode").getValue()->setFromBool (true);
    path ("editLoop.resamplingRatio.fine").getValue()->setFromDouble (1.01);
    auto& box = editor->getFactorBox().getComboBox();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.isTextEditable(); }, 2000));

    auto* label = findDescendant<juce::Label> (box);
    ASSERT_NE (label, nullptr);
    clickThroughPeer (*label, label->getLocalBounds().getCentre());
    auto* typing = label->getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    auto* peer = box.getPeer();
    peer->grabFocus();
    typing->grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return typing->hasKeyboardFocus (false); }, 2000));

    peer->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
    for (const auto c : juce::String ("x3"))
        peer->handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
    EXPECT_EQ (typing->getText(), "3");
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpPendingMessages (100);

    EXPECT_EQ (editor->getFactor().getValue()->getAsDouble(), 3.0);
    for (const double coarse : onSelection ("resamplingRatio.xyMode"))
        EXPECT_FLOAT_EQ ((float) coarse, (float) (3.0 / 1.01));
    EXPECT_EQ (onSelection ("freeMode"), juce::Array<double> ({ 1.0, 1.0, 1.0 }));
}
} // namespace
