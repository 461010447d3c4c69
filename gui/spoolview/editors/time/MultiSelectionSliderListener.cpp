/*
 * Copies the value a slider has settled on to the selection through the owner's selection writer.
 */
#include "gui/spoolview/editors/time/MultiSelectionSliderListener.h"

#include "framework/api/ParameterValue.h"
#include "gui/keys/SelectionWriter.h"
#include "gui/spoolview/editors/EditorOwner.h"

MultiSelectionSliderListener::MultiSelectionSliderListener (EditorOwner& editorOwner, bool marksAdjusting)
    : owner (editorOwner), markAdjusting (marksAdjusting)
{
}

void MultiSelectionSliderListener::sliderValueChanged (ContinuousIncrementalSlider& slider)
{
    // The slider has already written its parameter, so the value is read from there; without a
    // parameter, nothing is written or marked.
    auto* parameter = slider.getParameter();
    if (parameter == nullptr)
        return;

    const auto& writer = owner.getSelectionWriter();
    writer.setDoubleOnSelection (*parameter, parameter->getValue()->getAsDouble());

    if (markAdjusting)
        writer.markAdjusting();
}
