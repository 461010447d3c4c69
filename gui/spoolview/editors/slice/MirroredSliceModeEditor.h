#pragma once

#include "gui/spoolview/editors/slice/SliceModeEditor.h"

/** A slice editor of a parameter that changes how the sample is prepared (pitch, formant): it
    shows the slices in playing order, so mirrored while the loop plays globally reversed, dims
    its rings while the sample is being prepared again or the mouse is held, and after a release
    marks every selected key as adjusting so that each prepares its sample again. Message thread. */
class MirroredSliceModeEditor : public SliceModeEditor
{
public:
    ~MirroredSliceModeEditor() override;

    /** Also takes "editLoop.adjusting" and "editLoop.rendering" (listened to, recorded with the
        connector) and "editLoop.globalReverse". Once only. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilEngine& engine) override;

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

protected:
    MirroredSliceModeEditor (EditorOwner& owner, const juce::String& path);

    juce::Colour getBarColour() const override;
    bool isMirrored() const override;
    void editReleased() override;

private:
    hrbControllableAPI::ParameterPtr adjusting;
    hrbControllableAPI::ParameterPtr rendering;
    hrbControllableAPI::ParameterPtr globalReverse;
};
