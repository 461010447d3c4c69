#pragma once

#include "gui/spoolview/editors/slice/MirroredSliceModeEditor.h"

/** Shows each slice's formant factor on a logarithmic scale, as a percentage of the wedge.
    Message thread. */
class SliceModeEditorFormant final : public MirroredSliceModeEditor
{
public:
    /** Edits "editLoop.formantFactor". Starts hidden. */
    explicit SliceModeEditorFormant (EditorOwner& owner);

protected:
    NormalizerChoice getNormalizerChoice() const override;
};
