#pragma once

#include "gui/spoolview/editors/xy/XyModeEditor.h"

/** A pad with one handle per axis instead of a point: a drag moves the handle it started on
    (the release when it started on both and runs at least as vertically as horizontally, else
    the attack) and nothing when it started on neither. The subclass draws the handles and
    stores their outlines. Message thread. */
class SeparateXyModeEditor : public XyModeEditor
{
public:
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    using XyModeEditor::XyModeEditor;

    /** Writes the grabbed handle's axis from the normalized attack or release value. */
    void applyHandleDrag (double attack, double release);

    /** The handles' outlines as the last paint drew them. */
    juce::Path attackHandle;
    juce::Path releaseHandle;

private:
    bool attackGrabbed = false;
    bool releaseGrabbed = false;
};
