#include "gui/look/Palette.h"
#include "gui/spoolview/editors/slice/SliceModeEditorReverse.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/SpoolviewOnScreen.h"
#include "tests/gui/support/WindowProbes.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

// Host parameters come nine per slot, "Begin" first and "Length" second.
constexpr int hostParametersPerSlot = 9;
int hostBeginIndex (int slot)
{
    return hostParametersPerSlot * slot;
}
int hostLengthIndex (int slot)
{
    return hostParametersPerSlot * slot + 1;
}

/** A mouse gesture on the marker ring: loop fractions at proportions of the ring's radius, the
    press first and the release last. */
struct GestureCase
{
    const char* name;
    double begin, length;
    std::vector<std::pair<double, float>> path;
    double expectedBegin, expectedLength;
    int beginGestures, lengthGestures;
};

void PrintTo (const GestureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpoolviewGesture : public SpoolviewOnScreen, public ::testing::WithParamInterface<GestureCase>
{
};

// Handles sit 0.0475 rad beside their marker at 0.96 of the ring's radius; the grid has quarters.
TEST_P (SpoolviewGesture, WritesTheRangeOfEverySelectedKeyWithOneHostGesturePerParameter)
{
    const auto& c = GetParam();
    path ("editLoop.nextBeginLoop").getValue()->setFromDouble (c.begin);
    path ("editLoop.nextLoopLength").getValue()->setFromDouble (c.length);
    for (const int slot : otherSelected)
    {
        path ("loop" + juce::String (slot) + ".nextBeginLoop").getValue()->setFromDouble (c.begin);
        path ("loop" + juce::String (slot) + ".nextLoopLength").getValue()->setFromDouble (c.length);
    }
    ASSERT_TRUE (playUntilRange (c.begin, std::fmod (c.begin + c.length, 1.0)));
    pumpPendingMessages (100);
    gestures = {};

    juce::Array<juce::Point<int>> points;
    for (const auto& [fraction, ofRadius] : c.path)
        points.add (pointAt (fraction, ofRadius));
    dragAlongThroughPeer (view(), points);

    const double expectedEnd = std::fmod (c.expectedBegin + c.expectedLength, 1.0);
    EXPECT_DOUBLE_EQ (number ("editLoop.nextBeginLoop"), c.expectedBegin);
    EXPECT_DOUBLE_EQ (number ("editLoop.nextLoopLength"), c.expectedLength);
    EXPECT_DOUBLE_EQ (number ("editLoop.nextEndLoop"), expectedEnd);
    for (const int slot : otherSelected)
    {
        EXPECT_DOUBLE_EQ (number ("loop" + juce::String (slot) + ".nextBeginLoop"), c.expectedBegin) << slot;
        EXPECT_DOUBLE_EQ (number ("loop" + juce::String (slot) + ".nextLoopLength"), c.expectedLength) << slot;
    }
    EXPECT_EQ (number ("loop3.nextLoopLength"), 1.0) << "a key outside the selection";

    EXPECT_EQ (gestures.begun[hostBeginIndex (editLoop)], c.beginGestures);
    EXPECT_EQ (gestures.ended[hostBeginIndex (editLoop)], c.beginGestures);
    EXPECT_EQ (gestures.begun[hostLengthIndex (editLoop)], c.lengthGestures);
    EXPECT_EQ (gestures.ended[hostLengthIndex (editLoop)], c.lengthGestures);

    EXPECT_TRUE (playUntilRange (c.expectedBegin, expectedEnd)) << "the new range plays from the next pass on";
}

constexpr float handle = 0.96f;
// 0.0475 rad as a loop fraction.
constexpr double handleOffset = 0.0475 / juce::MathConstants<double>::twoPi;

INSTANTIATE_TEST_SUITE_P (
    Gestures, SpoolviewGesture,
    ::testing::Values (GestureCase { "EndMarkerDragged", 0.0, 0.5, { { 0.5 - handleOffset, handle }, { 0.5 - handleOffset + 0.004, handle }, { 0.74, handle } }, 0.0, 0.75, 0, 1 },
                       GestureCase { "EndMarkerDraggedAcrossTheBegin", 0.25, 0.5, { { 0.75 - handleOffset, handle }, { 0.75 - handleOffset - 0.004, handle }, { 0.4, 0.9f }, { 0.1, handle } }, 0.25, 0.75, 0, 1 },
                       GestureCase { "BeginMarkerDragged", 0.0, 0.5, { { handleOffset, handle }, { handleOffset + 0.004, handle }, { 0.26, handle } }, 0.25, 0.25, 1, 1 },
                       GestureCase { "RangeDragged", 0.0, 0.5, { { 0.25, 0.6f }, { 0.26, 0.6f }, { 0.5, 0.6f }, { 0.76, 0.6f } }, 0.5, 0.5, 1, 0 },
                       GestureCase { "RingClickedBetweenTheHandles", 0.0, 0.5, { { 0.3, handle } }, 0.0, 0.25, 0, 1 },
                       GestureCase { "ClickInsideTheRingChangesNothing", 0.0, 0.5, { { 0.3, 0.6f } }, 0.0, 0.5, 0, 0 }),
    [] (const auto& tested) { return std::string (tested.param.name); });

//==================================================================================================

TEST_F (SpoolviewInProduct, TheTriggerSwitchTogglesOnEveryClick)
{
    auto& button = view().getTriggerSwitch();
    const bool before = path ("triggerSwitch").getValue()->getAsBool();

    clickThroughPeer (button, button.getLocalBounds().getCentre());
    EXPECT_EQ (path ("triggerSwitch").getValue()->getAsBool(), ! before);
    clickThroughPeer (button, button.getLocalBounds().getCentre());
    EXPECT_EQ (path ("triggerSwitch").getValue()->getAsBool(), before);
}

// While the browser is shown the selector is the trigger synchronisation's snap, and choosing a
// value there leaves every loop's snap mode alone.
TEST_F (SpoolviewInProduct, OnTheBrowserScreenTheSelectorSetsTheTriggerSyncSnap)
{
    auto& sync = product.getProcessor().getEngine().getMasterChain().getTriggerSync().getSnapModeParameter();
    EXPECT_EQ (view().getSnapModeLabel(), "Spoolview Snap");

    product.getMainComponent().switchToScreen (product.getMainComponent().getBrowserScreen(), 0);
    NotificationCounter editLoopSnap (path ("editLoop.loopSnapMode")), firstLoopSnap (path ("loop0.loopSnapMode"));
    view().getActiveSnapModeParameter().getValue()->setFromString ("1/8");

    EXPECT_EQ (sync.getValue()->getAsInt(), 8);
    EXPECT_EQ (view().getSnapModeLabel(), "Trigger Sync");
    EXPECT_EQ (editLoopSnap.count + firstLoopSnap.count, 0);
}
} // namespace

namespace
{
/** Half a second of silence, then half a second of a full-scale square wave of 441 Hz. */
juce::AudioBuffer<float> silenceThenSquare()
{
    constexpr int half = 22050, period = 100;
    juce::AudioBuffer<float> buffer (2, 2 * half);
    buffer.clear();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = half; i < 2 * half; ++i)
            buffer.setSample (channel, i, (i / (period / 2)) % 2 == 0 ? 1.0f : -1.0f);
    return buffer;
}

/** The reddest pixel within one pixel of the point. */
juce::Colour reddestNear (const juce::Image& image, juce::Point<int> point)
{
    juce::Colour reddest;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (const auto colour = image.getPixelAt (point.x + dx, point.y + dy); colour.getRed() > reddest.getRed())
                reddest = colour;
    return reddest;
}

/** The brightest pixel within one pixel of the point. */
float brightestNear (const juce::Image& image, juce::Point<int> point)
{
    float brightest = 0.0f;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            brightest = std::max (brightest, image.getPixelAt (point.x + dx, point.y + dy).getPerceivedBrightness());
    return brightest;
}
} // namespace

// A loop of silence and then a square wave, playing the range 0.25 … 0.75: the square half shows
// as a wide band, the silent half as a thin ring at half the waveform's radius, the part outside
// the playing range darker, the grid tick at 12 o'clock in the highlight and the cursor in white.
TEST_F (SpoolviewInProduct, ShowsAPlayingLoopsWaveformRangeGridAndCursor)
{
    auto& processor = product.getProcessor();
    auto& engine = processor.getEngine();
    path ("editLoopIndex").getValue()->setFromInt (0);
    EngineFixture::playSample (engine, 0, "silence then square", silenceThenSquare());
    path ("editLoop.loopSnapMode").getValue()->setFromInt (8);
    path ("editLoop.nextBeginLoop").getValue()->setFromDouble (0.25);
    path ("editLoop.nextLoopLength").getValue()->setFromDouble (0.5);

    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 512);
    for (int block = 0; block < 400 && path ("editLoop.beginLoopFraction").getValue()->getAsDouble() != 0.25; ++block)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
    for (int block = 0; block < 20; ++block) // on into the range
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
    processor.releaseResources();
    ASSERT_EQ (path ("editLoop.beginLoopFraction").getValue()->getAsDouble(), 0.25);
    ASSERT_EQ (path ("editLoop.endLoopFraction").getValue()->getAsDouble(), 0.75);
    ASSERT_TRUE (path ("editLoop.playing").getValue()->getAsBool());
    pumpPendingMessages (200);

    const auto image = view().createComponentSnapshot (view().getLocalBounds());
    keepScreenshot (image, "SpoolviewPlayingLoop");

    const float d = (float) juce::jmin (view().getWidth(), view().getHeight());
    const auto centre = view().getLocalBounds().toFloat().getCentre();
    const auto at = [&] (double fraction, float ofD) {
        return centre.getPointOnCircumference (ofD * d, juce::MathConstants<float>::twoPi * (float) fraction).roundToInt();
    };

    // The 1.2 px tick straddles two pixel columns: the highlight's hue, not all of its strength.
    const auto tick = reddestNear (image, at (0.0, 0.385f));
    EXPECT_GT (tick.getRed(), 0xc0) << "grid tick at 12 o'clock";
    EXPECT_NEAR (tick.getHue(), Palette::highlightColour.getHue(), 0.01f) << "grid tick at 12 o'clock";
    const auto squareInside = image.getPixelAt (at (0.625, 0.3f).x, at (0.625, 0.3f).y);
    const auto squareOutside = image.getPixelAt (at (0.875, 0.3f).x, at (0.875, 0.3f).y);
    EXPECT_EQ (squareInside, Palette::highlightColour) << "wide band inside the range";
    EXPECT_GT (squareOutside.getRed(), 0x40) << "wide band outside the range";
    EXPECT_LT (squareOutside.getRed(), 0xc0) << "darkened outside the range";
    EXPECT_LT (image.getPixelAt (at (0.375, 0.3f).x, at (0.375, 0.3f).y).getRed(), 0x20) << "no band where it is silent";
    EXPECT_GT (reddestNear (image, at (0.375, 0.18f)).getRed(), 0xa0) << "thin ring where it is silent";

    const double time = path ("editLoop.currentTime").getValue()->getAsDouble();
    EXPECT_GT (brightestNear (image, at (time, 0.2f)), 0.95f) << "cursor at " << time;
}

namespace
{
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child); typed != nullptr && matches (*typed))
            return typed;
    return nullptr;
}

/** Chooses the item of that text, as a click in the box's menu does; whether the box had one. */
bool chooseItem (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
        {
            box.setSelectedItemIndex (i, juce::sendNotificationSync);
            return true;
        }
    return false;
}
} // namespace

// The key area's snap box is the loop view's selector: on the loop view screen it sets the edit
// loop's snap mode and grid, on the browser screen the trigger synchronisation's snap, and its
// label names which.
TEST_F (SpoolviewInProduct, TheKeyAreasSnapBoxSetsTheEditLoopsGridOrTheTriggerSyncSnap)
{
    auto& area = product.getMainComponent().getKeyAssignmentArea();
    auto* box = findChild<juce::ComboBox> (area, [] (auto& c) { return c.getName() == "snapCombo"; });
    auto* label = findChild<juce::Label> (area, [] (auto& c) { return c.getText() == "Spoolview Snap"; });
    ASSERT_NE (box, nullptr);
    ASSERT_NE (label, nullptr);
    pumpPendingMessages (100);

    ASSERT_TRUE (chooseItem (*box, "1/16"));
    EXPECT_EQ (path ("editLoop.loopSnapMode").getValue()->getAsInt(), 16);
    EXPECT_EQ (path ("editLoop.loopSnapTimes").getValueList()->size(), 17);
    EXPECT_EQ (label->getText(), "Spoolview Snap");

    product.getMainComponent().switchToScreen (product.getMainComponent().getBrowserScreen(), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return label->getText() == "Trigger Sync"; }, 2000));
    NotificationCounter editLoopSnap (path ("editLoop.loopSnapMode")), editLoopGrid (path ("editLoop.loopSnapTimes"));
    ASSERT_TRUE (chooseItem (*box, "1/2"));
    EXPECT_EQ (product.getProcessor().getEngine().getMasterChain().getTriggerSync().getSnapModeParameter().getValue()->getAsInt(), 2);
    EXPECT_EQ (path ("editLoop.loopSnapMode").getValue()->getAsInt(), 16);
    EXPECT_EQ (editLoopSnap.count + editLoopGrid.count, 0);
}

namespace
{
/** A quarter second of a full-scale square wave of 441 Hz, then three quarters of silence. */
juce::AudioBuffer<float> squareThenSilence()
{
    constexpr int length = 44100, square = length / 4, period = 100;
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < square; ++i)
            buffer.setSample (channel, i, (i / (period / 2)) % 2 == 0 ? 1.0f : -1.0f);
    return buffer;
}
} // namespace

// The per-slice reverse editor opened in the loop view: a click on the first of two slices
// reverses it, and the waveform beneath shows that slice mirrored (the square moves from its
// first to its second half). Probed just outside the editor's full wedge, where only its dark
// disc lies over the waveform.
TEST_F (SpoolviewInProduct, AReleaseInTheReverseEditorShowsTheSliceMirrored)
{
    path ("editLoopIndex").getValue()->setFromInt (0);
    EngineFixture::playSample (product.getProcessor().getEngine(), 0, "square then silence", squareThenSilence());
    path ("editLoop.reverse.snapMode").getValue()->setFromInt (2);
    pumpPendingMessages (100);
    ASSERT_EQ (path ("editLoop.reverse.slices").getValueList()->size(), 2);

    SliceModeEditorReverse* editor = nullptr;
    for (auto* candidate : view().getSliceEditors())
        if (auto* reverse = dynamic_cast<SliceModeEditorReverse*> (candidate))
            editor = reverse;
    ASSERT_NE (editor, nullptr);
    view().setActiveEditors (nullptr, editor);
    view().setSliceMode (true);
    pumpPendingMessages (100);
    ASSERT_EQ (view().getActiveEditor(), editor);
    ASSERT_TRUE (editor->isVisible());

    const float d = (float) juce::jmin (view().getWidth(), view().getHeight());
    const auto centre = view().getLocalBounds().toFloat().getCentre();
    const auto waveformAt = [&] (double fraction) {
        const auto image = view().createComponentSnapshot (view().getLocalBounds());
        const auto point = centre.getPointOnCircumference (0.352f * d, juce::MathConstants<float>::twoPi * (float) fraction).roundToInt();
        return image.getPixelAt (point.x, point.y).getRed();
    };
    EXPECT_GT (waveformAt (0.125), 0x20) << "the square, forward";
    EXPECT_LT (waveformAt (0.375), 0x08) << "silence, forward";

    const auto editorCentre = editor->getLocalBounds().getCentre().toFloat();
    clickThroughPeer (*editor, editorCentre.getPointOnCircumference (0.38f * (float) editor->getWidth(), juce::MathConstants<float>::pi / 2.0f).roundToInt());
    pumpPendingMessages (100);

    EXPECT_TRUE (path ("editLoop.reverse.slices").getValueList()->get (0)->getAsBool());
    EXPECT_FALSE (path ("editLoop.reverse.slices").getValueList()->get (1)->getAsBool());
    keepScreenshot (view().createComponentSnapshot (view().getLocalBounds()), "SpoolviewReversedSlice");
    EXPECT_LT (waveformAt (0.125), 0x08) << "silence, mirrored";
    EXPECT_GT (waveformAt (0.375), 0x20) << "the square, mirrored";
}
