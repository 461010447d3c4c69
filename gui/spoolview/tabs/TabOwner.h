#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableAPI
{
class Parameter;
}
class SliceModeEditor;
class XyModeEditor;

/** What the tabs of the ring need of the loop view they surround: which editors are open and
    the switch between them, slice mode, and the loop view's writes and resets on every selected
    key. Message thread. */
class TabOwner
{
public:
    virtual ~TabOwner() = default;

    /** The open slice editor in slice mode, else the open pad; null with none open. */
    virtual juce::Component* getActiveEditor() const = 0;

    /** The editors last opened, whichever of them shows; either may be null. */
    virtual XyModeEditor* getActiveXyEditor() const = 0;
    virtual SliceModeEditor* getActiveSliceEditor() const = 0;

    /** Opens these editors (either may be null) and hides every other one. */
    virtual void setActiveEditors (XyModeEditor* xyEditor, SliceModeEditor* sliceEditor) = 0;

    /** Closes every editor, so that the waveform shows, and draws the whole view again. */
    virtual void closeEditors() = 0;

    /** Opens the volume pad and the per-slice volume editor. */
    virtual void showDefaultEditors() = 0;

    virtual void setSliceMode (bool on) = 0;
    virtual bool isSliceMode() const = 0;

    /** Writes the value to the edit loop's parameter and to the same parameter of every other
        selected key. */
    virtual void setBoolOnSelection (hrbControllableAPI::Parameter& parameter, bool value) const = 0;

    /** The "RESET PAR" and the "RESET ALL" actions. */
    virtual void resetActiveParameter() const = 0;
    virtual void resetAllParameters() const = 0;
};
