/*
 * Flips the edit loop's playing direction on a press and shows it as two opposite arrows. The
 * single axis is a boolean and the Y axis stays empty, so the base's dragging and pad drawing are
 * replaced here. The press reads the current direction, writes its opposite to the selection and
 * repaints from the parameter.
 */
#include "gui/spoolview/editors/xy/XyModeEditorReverse.h"

#include "framework/api/ParameterValue.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/look/Palette.h"
#include "gui/spoolview/editors/EditorOwner.h"

XyModeEditorReverse::XyModeEditorReverse (EditorOwner& editorOwner)
    : XyModeEditor (editorOwner, { "Reverse", "editLoop.globalReverse", { NormalizerChoice::Kind::boolean, 0.0f } }, {})
{
}

void XyModeEditorReverse::mouseDown (const juce::MouseEvent& event)
{
    // Before connect there is nothing to flip, and returning here also keeps the base from
    // starting a gesture.
    if (xParameter == nullptr)
        return;

    XyModeEditor::mouseDown (event);
    // The base call above opens the host gesture, so this write falls inside it. The new value
    // comes from the edit loop alone, so selected keys with differing directions end up alike.
    owner.getSelectionWriter().setBoolOnSelection (*xParameter, ! xParameter->getValue()->getAsBool());
    repaint();
}

void XyModeEditorReverse::mouseDrag (const juce::MouseEvent&)
{
    // The switch has no position to drag.
}

void XyModeEditorReverse::paintPad (juce::Graphics& g, float e, float o)
{
    const float m = o + e / 2.0f;
    const float s = 0.065f * e;

    juce::Path arrow;
    // The outline starts at the pad's centre and points right: with side 200 and origin 0 the
    // shaft runs from 100 to 135 and the tip is at 160.
    arrow.startNewSubPath (m, m - s / 2.0f);
    arrow.lineTo (m + 0.175f * e, m - s / 2.0f);
    arrow.lineTo (m + 0.175f * e, m - 1.15f * s);
    arrow.lineTo (m + 0.3f * e, m);
    arrow.lineTo (m + 0.175f * e, m + 1.15f * s);
    arrow.lineTo (m + 0.175f * e, m + s / 2.0f);
    arrow.lineTo (m, m + s / 2.0f);
    arrow.closeSubPath();

    const bool reversed = xParameter != nullptr && xParameter->getValue()->getAsBool();
    g.setColour (reversed ? Palette::highlightDimColour : Palette::highlightColour);
    g.fillPath (arrow);
    g.setColour (reversed ? Palette::highlightColour : Palette::highlightDimColour);
    // Half a turn about the centre makes the left arrow from the same path, so the two always
    // match in shape.
    g.fillPath (arrow, juce::AffineTransform::rotation (juce::MathConstants<float>::pi, m, m));

    g.setFont (font);
    g.drawText ("Forward", juce::Rectangle<float> (m, m + 1.25f * s, 0.3f * e, 0.2f * e), juce::Justification::topRight, false);
    g.drawText ("Reverse", juce::Rectangle<float> (m - 0.3f * e, m + 1.25f * s, 0.3f * e, 0.2f * e), juce::Justification::topLeft, false);
}
