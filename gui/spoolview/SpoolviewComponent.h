#pragma once

#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/LoopBeginMarker.h"
#include "gui/spoolview/LoopRange.h"
#include "gui/spoolview/SpoolviewCursor.h"
#include "gui/spoolview/TriggerSwitchButton.h"
#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/slice/SliceModeEditor.h"
#include "gui/spoolview/editors/xy/XyModeEditor.h"
#include "gui/spoolview/geometry/SpoolviewGeometry.h"
#include "gui/spoolview/tabs/TabOwner.h"

#include <memory>

class LoopOnOffTab;
class ScreenShell;
class SpoolviewTab;
class TwinKeyboardComponent;

/** The circular view and editor of the edit loop (the loop "editLoopIndex" chooses): the sample
    as a ring-shaped waveform, the snap grid, the pending and the playing loop range, the begin and
    end markers, the play cursor and the trigger switch. Dragging a marker, dragging between them
    or clicking on the marker ring sets the loop range, snapped to the loop's grid, on the edit
    loop and on every other selected key of the keyboard, with the host told through the begin
    and length parameters' automation gestures.

    It holds the parameter editors of the edit loop, hidden until opened: the pads (XY editors)
    and the per-slice editors, one of each kind active at a time, the slice editor shown while
    slice mode is on. With no editor open the waveform shows. Around the circle lies the ring of
    tabs that open them, switch slice mode, reset values and switch looping.

    It also owns "activeSnapMode", the snap selector of the key assignment area: an int parameter
    of its own (never saved) that mirrors the snap target (the trigger-sync snap mode while the
    browser screen is shown, else the open slice editor's slice count in slice mode, else
    "editLoop.loopSnapMode"), follows every change of it, wherever made, and writes a choice made
    in the selector into it.

    Geometry: D is the smaller side; the circle's centre is the component's centre; sizes are
    proportions of D (SpoolviewGeometry). Buffered to an image. Message thread only. */
class SpoolviewComponent final : public juce::Component,
                                 public hrbControllableAPI::ParameterChangeListener,
                                 public EditorOwner,
                                 public TabOwner
{
public:
    /** The shell (null: none) tells whether the browser screen shows, for the snap selector. */
    explicit SpoolviewComponent (ScreenShell* shell = nullptr);
    ~SpoolviewComponent() override;

    /** Binds the view to the engine, once (a second call does nothing): listens to "editLoopIndex"
        and the edit loop's snap grid, snap mode, reverse settings, "adjusting" and "rendering",
        and to the other snap modes the selector may show (the trigger sync's, the slice
        editors'); connects the children; finds the keyboard whose selection the writes follow;
        gives "activeSnapMode" the value and then the choices of its snap target, writing nothing
        back. Every listener but the own one on "activeSnapMode" is asynchronous, and the bindings
        are recorded with the connector. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine);

    hrbControllableAPI::Parameter& getActiveSnapModeParameter() const noexcept { return *activeSnapMode; }

    /** The caption of the snap selector: "Trigger Sync" while the browser screen is shown, else
        the open slice editor's name + " Snap" in slice mode, else "Spoolview Snap". */
    juce::String getSnapModeLabel() const;

    /** The playing range: "editLoop.beginLoopFraction" and "editLoop.endLoopFraction"; (0, 0)
        before connect. */
    juce::Point<double> getCurrentLoopRange() const override;

    const SelectionWriter& getSelectionWriter() const override { return *selectionWriter; }

    /** The waveform follows the slices' directions: drawn again as a whole. */
    void sliceDirectionsChanged() override;

    /** The editors, in the order of the tabs that open them. */
    const juce::OwnedArray<XyModeEditor>& getXyEditors() const noexcept { return xyEditors; }
    const juce::OwnedArray<SliceModeEditor>& getSliceEditors() const noexcept { return sliceEditors; }

    /** The ring of tabs around the circle, in the order they were built: the mode tabs clockwise
        from ENVELOPE to LOOP, then the action tabs from RESET PAR to RESET ALL. */
    const juce::OwnedArray<SpoolviewTab>& getTabs() const noexcept { return tabs; }

    /** The open slice editor in slice mode, else the open XY editor; null with none open. */
    juce::Component* getActiveEditor() const noexcept override;

    /** The editors last opened, whichever of them shows; either may be null. */
    XyModeEditor* getActiveXyEditor() const noexcept override { return activeXyEditor; }
    SliceModeEditor* getActiveSliceEditor() const noexcept override { return activeSliceEditor; }

    /** Opens these editors (either may be null) and hides every other one. Opening a pad with
        no slice editor ends slice mode; the slice editor shows in slice mode or when no pad is
        given, the pad otherwise. The snap selector then follows the new snap target, and every
        tab is drawn again. */
    void setActiveEditors (XyModeEditor* xyEditor, SliceModeEditor* sliceEditor) override;
    void closeEditors() override;
    void setSliceMode (bool on) override;
    bool isSliceMode() const noexcept override { return sliceMode; }

    /** Opens the volume pad and the per-slice volume editor. */
    void showDefaultEditors() override;

    /** The writes of every loop editor: to the edit loop's parameter (through its automation
        handle when it has one) and to the same parameter of every other selected key. Nothing
        before connect. */
    void applyToSelectedKeys (hrbControllableAPI::Parameter& parameter) const;
    void setDoubleOnSelection (hrbControllableAPI::Parameter& parameter, double value) const;
    void setBoolOnSelection (hrbControllableAPI::Parameter& parameter, bool value) const override;
    void setChoiceOnSelection (hrbControllableAPI::Parameter& parameter, int choiceIndex) const;
    void markAdjusting() const;

    /** The "RESET PAR" action: the open slice editor's slices (in slice mode) or the open pad's
        parameters and extra controls take their defaults, or with no pad open the pending range
        becomes the whole sample (begin 0, length 1); on every selected key. A pitch or formant
        reset prepares the keys' samples again. */
    void resetActiveParameter() const override;

    /** The "RESET ALL" action: every editor's parameters and slices their defaults, the whole
        sample as the pending range, on every selected key, and every selected key prepares its
        sample again. */
    void resetAllParameters() const override;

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
    /** Every slice of the editor takes the parameter's default, on every selected key. */
    void resetSlices (SliceModeEditor& editor) const;
    /** The pad's extra controls and its parameters take their defaults, on every selected key. */
    void resetPad (XyModeEditor& editor) const;
    void beginGesture (hrbControllableAPI::Parameter& parameter) const;
    void endGesture (hrbControllableAPI::Parameter& parameter) const;
    void paintWaveform (juce::Graphics& g, float radius) const;
    float getDiameter() const noexcept { return (float) juce::jmin (getWidth(), getHeight()); }

    /** Gives the snap selector the snap target's value and choices, writing nothing back. */
    void followSnapTarget();

    ScreenShell* const shell;
    juce::Path backgroundShape;
    SpoolviewCursor cursor;
    LoopBeginMarker endMarker { false };
    LoopBeginMarker beginMarker { true };
    LoopRange range;
    TriggerSwitchButton triggerSwitch;

    juce::OwnedArray<XyModeEditor> xyEditors;
    juce::OwnedArray<SliceModeEditor> sliceEditors;
    juce::OwnedArray<SpoolviewTab> tabs;
    LoopOnOffTab* loopOnOffTab = nullptr;
    /** The slice editors' names, parallel to the list, as the snap selector's caption says them. */
    const juce::StringArray sliceEditorNames { "Time FX", "Pitch", "Formant", "Volume", "Panorama", "Cutoff", "Resonance", "Reverse" };
    XyModeEditor* activeXyEditor = nullptr;
    SliceModeEditor* activeSliceEditor = nullptr;
    bool sliceMode = false;
    XyModeEditor* defaultXyEditor = nullptr;
    SliceModeEditor* defaultSliceEditor = nullptr;

    juce::Component::SafePointer<TwinKeyboardComponent> keyboard;
    VendrilEngine* engine = nullptr;
    std::unique_ptr<SelectionWriter> selectionWriter;
    hrbControllableAPI::ParameterPtr editLoopIndex, loopSnapTimes, loopSnapMode, nextBeginLoop, nextEndLoop, nextLoopLength,
        beginLoopFraction, endLoopFraction, reverseSnapTimes, reverseSlices, globalReverse, adjusting, rendering;

    SpoolviewGeometry::DragTarget dragTarget = SpoolviewGeometry::DragTarget::none;
    /** The position of the last drag step; −1 while no drag runs. */
    double dragStart = -1.0;

    /** The trigger-sync snap mode, the selector's target while the browser screen shows. */
    hrbControllableAPI::ParameterPtr triggerSyncSnapMode;

    hrbControllableAPI::ParameterDefPtr activeSnapMode;
    /** Set while the selector copies its target, so that the copy is not taken for a choice. */
    bool followingSnapTarget = false;
    bool fullRepaintPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpoolviewComponent)
};
