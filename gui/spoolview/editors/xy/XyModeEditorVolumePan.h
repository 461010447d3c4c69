#pragma once

#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** The pad of the edit loop's panorama (across; the middle snaps to the centre) and volume (up),
    with the panorama's side and the volume in dB as texts. Message thread. */
class XyModeEditorVolumePan final : public XyModeEditor
{
public:
    explicit XyModeEditorVolumePan (EditorOwner& owner);

protected:
    void getValueTexts (juce::String& xText, juce::String& yText) const override;
};
