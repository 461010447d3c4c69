/*
 * Puts balance across and gain up the pad, both through linear normalizers; pointer handling and
 * drawing stay with the base class, which gets its value texts from here.
 */
#include "gui/spoolview/editors/xy/XyModeEditorVolumePan.h"

#include "gui/spoolview/editors/EditorValueTexts.h"

XyModeEditorVolumePan::XyModeEditorVolumePan (EditorOwner& editorOwner)
    : XyModeEditor (editorOwner, { "Panorama", "editLoop.balance.xyMode", { NormalizerChoice::Kind::linear, 0.03f } },
                    { "Volume", "editLoop.gain.xyMode", { NormalizerChoice::Kind::linear, 0.0f } })
{
}

void XyModeEditorVolumePan::getValueTexts (juce::String& xText, juce::String& yText) const
{
    xText = EditorValueTexts::panorama (getXValue());
    yText = EditorValueTexts::decibels (getYValue());
}
