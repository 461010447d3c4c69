#pragma once

#include "gui/spoolview/editors/slice/MirroredSliceModeEditor.h"

/** Shows each slice's pitch in semitones, one of the parameter's choices spread evenly over the wedge. Message thread. */
class SliceModeEditorPitch final : public MirroredSliceModeEditor
{
public:
    /** Edits "editLoop.pitchSemitones". Starts hidden. */
    explicit SliceModeEditorPitch (EditorOwner& owner);

protected:
    NormalizerChoice getNormalizerChoice() const override;
    juce::String getValueText (const hrbControllableAPI::ParameterValue& entry) const override;
};
