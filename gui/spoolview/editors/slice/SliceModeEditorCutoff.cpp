/*
 * Specialises the slice editor through two overrides, a logarithmic scale with a snapping middle
 * and a factor text.
 */
#include "gui/spoolview/editors/slice/SliceModeEditorCutoff.h"

#include "gui/spoolview/editors/EditorValueTexts.h"

// Delegates to the path constructor below, which a derived editor calls directly to keep this
// scale and text for another parameter.
SliceModeEditorCutoff::SliceModeEditorCutoff (EditorOwner& editorOwner) : SliceModeEditorCutoff (editorOwner, "editLoop.filterFrequency")
{
}

SliceModeEditorCutoff::SliceModeEditorCutoff (EditorOwner& editorOwner, const juce::String& parameterPath)
    : SliceModeEditor (editorOwner, parameterPath)
{
}

NormalizerChoice SliceModeEditorCutoff::getNormalizerChoice() const
{
    // A host value within 0.01 of the middle gives the middle factor.
    return { NormalizerChoice::Kind::logarithmic, 0.01f };
}

juce::String SliceModeEditorCutoff::getValueText (const hrbControllableAPI::ParameterValue& entry) const
{
    return EditorValueTexts::factor (entry.getAsDouble());
}
