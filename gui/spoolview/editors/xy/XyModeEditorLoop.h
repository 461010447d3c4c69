#pragma once

#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** The holder of the edit loop's "loopingEnabled" for the tab that switches looping on and off;
    it is never shown. Message thread. */
class XyModeEditorLoop final : public XyModeEditor
{
public:
    explicit XyModeEditorLoop (EditorOwner& editorOwner)
        : XyModeEditor (editorOwner, { "Looping", "editLoop.loopingEnabled", { NormalizerChoice::Kind::boolean, 0.0f } }, {})
    {
    }
};
