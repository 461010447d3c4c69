#pragma once

#include "gui/spoolview/editors/slice/SliceModeEditorCutoff.h"

/** Shows each slice's filter resonance factor on the cutoff editor's scale. Message thread. */
class SliceModeEditorResonance final : public SliceModeEditorCutoff
{
public:
    /** Edits "editLoop.filterQ". Starts hidden. */
    explicit SliceModeEditorResonance (EditorOwner& editorOwner) : SliceModeEditorCutoff (editorOwner, "editLoop.filterQ") {}
};
