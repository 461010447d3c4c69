/*
 * Adapts the slice editor to an on/off parameter, and passes each value change on to the owner
 * after repainting itself.
 */
#include "gui/spoolview/editors/slice/SliceModeEditorReverse.h"

#include "gui/spoolview/editors/EditorOwner.h"
#include "gui/spoolview/editors/EditorValueTexts.h"

SliceModeEditorReverse::SliceModeEditorReverse (EditorOwner& editorOwner) : SliceModeEditor (editorOwner, "editLoop.reverse")
{
}

NormalizerChoice SliceModeEditorReverse::getNormalizerChoice() const
{
    return { NormalizerChoice::Kind::reverse, 0.0f };
}

juce::String SliceModeEditorReverse::getValueText (const hrbControllableAPI::ParameterValue& entry) const
{
    // The flag is read as a number, so 0.5 separates 0 (false) from 1 (true).
    return EditorValueTexts::direction (entry.getAsDouble() > 0.5);
}

void SliceModeEditorReverse::sliceValueChanged()
{
    repaint();
    owner.sliceDirectionsChanged();
}
