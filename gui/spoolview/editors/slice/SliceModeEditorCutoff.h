#pragma once

#include "gui/spoolview/editors/slice/SliceModeEditor.h"

/** Shows each slice's filter cutoff factor on a logarithmic scale whose middle snaps to the
    geometric middle of the range, with the factor as its text. Message thread. */
class SliceModeEditorCutoff : public SliceModeEditor
{
public:
    /** Edits "editLoop.filterFrequency". Starts hidden. */
    explicit SliceModeEditorCutoff (EditorOwner& owner);

protected:
    /** Another factor parameter on the same scale. */
    SliceModeEditorCutoff (EditorOwner& owner, const juce::String& path);

    NormalizerChoice getNormalizerChoice() const override;
    juce::String getValueText (const hrbControllableAPI::ParameterValue& entry) const override;
};
