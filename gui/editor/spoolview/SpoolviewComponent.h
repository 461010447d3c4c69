#pragma once

#include "gui/editor/keys/SelectionWriter.h"
#include "gui/editor/spoolview/LoopBeginMarker.h"
#include "gui/editor/spoolview/LoopRange.h"
#include "gui/editor/spoolview/SpoolviewCursor.h"
#include "gui/editor/spoolview/SpoolviewGeometry.h"
#include "gui/editor/spoolview/TriggerSwitchButton.h"

#include <memory>

class TwinKeyboardComponent;

/** The circular view and editor of the edit loop (the loop "editLoopIndex" chooses): the sample
    as a ring-shaped waveform, the snap grid, the pending and the playing loop range, the begin and
    end markers, the play cursor and the trigger switch. Dragging a marker, dragging between them
    or clicking on the marker ring sets the loop range, snapped to the loop's grid, on the edit
    loop and on every other selected key of the keyboard, with the host told through the begin
    and length parameters' automation gestures.

    It also owns "activeSnapMode", the snap selector of the key assignment area: an int parameter
    of its own (never saved) that mirrors the snap target (the trigger-sync snap mode while the
    browser screen is shown, else "editLoop.loopSnapMode") and writes a new choice into it.

    Geometry: D is the smaller side; the circle's centre is the component's centre; sizes are
    proportions of D (SpoolviewGeometry). Buffered to an image. Message thread only. */
class SpoolviewComponent final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    SpoolviewComponent();
    ~SpoolviewComponent() override;

    /** Binds the view to the engine, once (a second call does nothing): listens to "editLoopIndex"
        and the edit loop's snap grid, snap mode, reverse settings, "adjusting" and "rendering";
        connects the children; gives "activeSnapMode" the choices and the value of
        "editLoop.loopSnapMode"; finds the keyboard whose selection the writes follow. Every
        listener but the own one on "activeSnapMode" is asynchronous, and the bindings are recorded
        with the connector. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    hrbControllableAPI::Parameter& getActiveSnapModeParameter() const noexcept { return *activeSnapMode; }

    /** The caption of the snap selector: "Trigger Sync" while the browser screen is shown, else
        "Spoolview Snap". */
    juce::String getSnapModeLabel() const;

    /** The playing range: "editLoop.beginLoopFraction" and "editLoop.endLoopFraction"; (0, 0)
        before connect. */
    std::pair<double, double> getCurrentLoopRange() const;

    /** The writes of every loop editor: to the edit loop's parameter (through its automation
        handle when it has one) and to the same parameter of every other selected key. Nothing
        before connect. */
    void applyToSelectedKeys (hrbControllableAPI::Parameter& parameter) const;
    void setDoubleOnSelection (hrbControllableAPI::Parameter& parameter, double value) const;
    void setBoolOnSelection (hrbControllableAPI::Parameter& parameter, bool value) const;
    void setChoiceOnSelection (hrbControllableAPI::Parameter& parameter, int choiceIndex) const;
    void markAdjusting() const;

    /** The "RESET PAR" action while no parameter editor is open: the pending range of the edit
        loop and of every other selected key becomes the whole sample (begin 0, length 1). */
    void resetActiveParameter() const;

    /** The "RESET ALL" action: the whole sample as the pending range of every selected key, and
        every selected key prepares its sample again. */
    void resetAllParameters() const;

    /** The snapped loop position at a point of this component: the grid entry of
        "editLoop.loopSnapTimes" nearest to the point's fraction (SpoolviewGeometry::snapToGrid). */
    double positionAt (juce::Point<float> point) const;

    /** Set by every observed change, cleared by a paint of the whole component. */
    bool isFullRepaintPending() const noexcept { return fullRepaintPending; }

    SpoolviewCursor& getCursor() noexcept { return cursor; }
    LoopBeginMarker& getBeginMarker() noexcept { return beginMarker; }
    LoopBeginMarker& getEndMarker() noexcept { return endMarker; }
    LoopRange& getLoopRange() noexcept { return range; }
    TriggerSwitchButton& getTriggerSwitch() noexcept { return triggerSwitch; }

    /** Closer to the centre than 0.49 D. */
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

private:
    /** The parameter "activeSnapMode" follows and writes. */
    hrbControllableAPI::Parameter& getSnapTarget() const;
    /** One step of a drag of the marker or the range; release marks the last step of a click. */
    void dragStep (juce::Point<float> point, bool release);
    void resetLoopRange() const;
    void beginGesture (hrbControllableAPI::Parameter& parameter) const;
    void endGesture (hrbControllableAPI::Parameter& parameter) const;
    void paintWaveform (juce::Graphics& g, float radius) const;
    float getDiameter() const noexcept { return (float) juce::jmin (getWidth(), getHeight()); }

    juce::Path backgroundShape;
    SpoolviewCursor cursor;
    LoopBeginMarker endMarker { false };
    LoopBeginMarker beginMarker { true };
    LoopRange range;
    TriggerSwitchButton triggerSwitch;

    juce::Component::SafePointer<TwinKeyboardComponent> keyboard;
    VendrilEngine* engine = nullptr;
    std::unique_ptr<SelectionWriter> selectionWriter;
    hrbControllableAPI::ParameterPtr editLoopIndex, loopSnapTimes, loopSnapMode, nextBeginLoop, nextEndLoop, nextLoopLength,
        beginLoopFraction, endLoopFraction, reverseSnapTimes, reverseSlices, globalReverse, adjusting, rendering;

    SpoolviewGeometry::DragTarget dragTarget = SpoolviewGeometry::DragTarget::none;
    /** The position of the last drag step; −1 while no drag runs. */
    double dragStart = -1.0;

    hrbControllableAPI::ParameterDefPtr activeSnapMode;
    bool fullRepaintPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolviewComponent)
};
