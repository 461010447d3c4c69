/*
 * Binds the mirrored slice editor to one parameter path and supplies a logarithmic scale with 0 as
 * its second value.
 */
#include "gui/spoolview/editors/slice/SliceModeEditorFormant.h"

SliceModeEditorFormant::SliceModeEditorFormant (EditorOwner& editorOwner) : MirroredSliceModeEditor (editorOwner, "editLoop.formantFactor")
{
}

NormalizerChoice SliceModeEditorFormant::getNormalizerChoice() const
{
    return { NormalizerChoice::Kind::logarithmic, 0.0f };
}
