#pragma once

#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** A switch of the edit loop's playing direction: two arrows, the active one bright; a click
    anywhere on the pad turns the direction round on every selected key. Message thread. */
class XyModeEditorReverse final : public XyModeEditor
{
public:
    explicit XyModeEditorReverse (EditorOwner& owner);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

protected:
    void paintPad (juce::Graphics& g, float padSize, float padOrigin) override;
};
