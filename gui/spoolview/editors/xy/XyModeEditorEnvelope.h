#pragma once

#include "gui/spoolview/editors/xy/SeparateXyModeEditor.h"

/** The edit loop's trigger envelope as a shape on the pad: the attack slope on the left half, the
    release slope on the right, each with a handle that sets its time (in samples at 44.1 kHz,
    shown in ms). Message thread. */
class XyModeEditorEnvelope final : public SeparateXyModeEditor
{
public:
    explicit XyModeEditorEnvelope (EditorOwner& owner);

protected:
    void paintPad (juce::Graphics& g, float padSize, float padOrigin) override;
    void getValueTexts (juce::String& xText, juce::String& yText) const override;
};
