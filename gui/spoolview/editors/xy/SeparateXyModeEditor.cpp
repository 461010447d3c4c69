/*
 * Chooses a handle during a drag, keeps it until the mouse is released and writes only that
 * handle's axis: x for the attack, y for the release.
 */
#include "gui/spoolview/editors/xy/SeparateXyModeEditor.h"

#include "gui/spoolview/editors/EditorGeometry.h"

void SeparateXyModeEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto pad = getPad();
    const auto values = EditorGeometry::envelopeValuesAt (event.position.x, pad.getX(), pad.getWidth());

    if (! attackGrabbed && ! releaseGrabbed)
    {
        // The press position decides, not the pointer's present one, so passing over the other
        // handle later changes nothing.
        const auto down = event.mouseDownPosition;
        const auto handle = EditorGeometry::chooseEnvelopeHandle (attackHandle.getBounds().contains (down),
                                                                  releaseHandle.getBounds().contains (down), event.position - down);
        attackGrabbed = handle == EditorGeometry::EnvelopeHandle::attack;
        releaseGrabbed = handle == EditorGeometry::EnvelopeHandle::release;
    }

    applyHandleDrag (values.attack, values.release);
}

void SeparateXyModeEditor::applyHandleDrag (double attack, double release)
{
    if (yParameter != nullptr && releaseGrabbed)
        writeY (release);
    else if (xParameter != nullptr && attackGrabbed)
        writeX (attack);

    repaint();
}

void SeparateXyModeEditor::mouseUp (const juce::MouseEvent& event)
{
    // Clearing both lets the next drag choose afresh; the base then closes the gestures its
    // mouseDown opened.
    attackGrabbed = false;
    releaseGrabbed = false;
    XyModeEditor::mouseUp (event);
}
