/*
 * Supplies the slice editor with its parameter path, a scale built on the parameter's choices
 * instead of a logarithmic one, and a text override that formats the value as a factor.
 */
#include "gui/spoolview/editors/slice/SliceModeEditorResampling.h"

#include "gui/spoolview/editors/EditorValueTexts.h"

SliceModeEditorResampling::SliceModeEditorResampling (EditorOwner& editorOwner) : SliceModeEditor (editorOwner, "editLoop.resamplingRatio")
{
}

NormalizerChoice SliceModeEditorResampling::getNormalizerChoice() const
{
    return { NormalizerChoice::Kind::choice, 0.0f };
}

juce::String SliceModeEditorResampling::getValueText (const hrbControllableAPI::ParameterValue& entry) const
{
    return EditorValueTexts::factor (entry.getAsDouble());
}
