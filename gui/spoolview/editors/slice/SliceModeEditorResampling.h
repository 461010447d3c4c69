#pragma once

#include "gui/spoolview/editors/slice/SliceModeEditor.h"

/** Shows each slice's resampling factor, one of the parameter's choices spread evenly over the wedge. Message thread. */
class SliceModeEditorResampling final : public SliceModeEditor
{
public:
    /** Edits "editLoop.resamplingRatio". Starts hidden. */
    explicit SliceModeEditorResampling (EditorOwner& owner);

protected:
    NormalizerChoice getNormalizerChoice() const override;
    juce::String getValueText (const hrbControllableAPI::ParameterValue& entry) const override;
};
