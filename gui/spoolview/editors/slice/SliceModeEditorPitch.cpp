/*
 * Supplies the mirrored slice editor with its parameter path, a scale built on the parameter's
 * choices, and a text override that formats the value as a signed integer.
 */
#include "gui/spoolview/editors/slice/SliceModeEditorPitch.h"

#include "gui/spoolview/editors/EditorValueTexts.h"

SliceModeEditorPitch::SliceModeEditorPitch (EditorOwner& editorOwner) : MirroredSliceModeEditor (editorOwner, "editLoop.pitchSemitones")
{
}

NormalizerChoice SliceModeEditorPitch::getNormalizerChoice() const
{
    return { NormalizerChoice::Kind::choice, 0.0f };
}

juce::String SliceModeEditorPitch::getValueText (const hrbControllableAPI::ParameterValue& entry) const
{
    return EditorValueTexts::signedInteger (entry.getAsDouble());
}
