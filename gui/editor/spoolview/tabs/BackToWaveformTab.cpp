/*
 * Leads back from the editors to the waveform, and counts as active while no editor is open.
 */
#include "gui/editor/spoolview/tabs/BackToWaveformTab.h"

#include "gui/editor/spoolview/SpoolviewComponent.h"

BackToWaveformTab::BackToWaveformTab (SpoolviewComponent& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "SPOOLVIEW", centreAngle, "view the wave form of the chosen sample")
{
}

bool BackToWaveformTab::isActive() const
{
    return owner.getActiveEditor() == nullptr;
}

void BackToWaveformTab::clicked()
{
    // Clearing both editors is what makes isActive true again.
    owner.setActiveEditors (nullptr, nullptr);
    owner.repaint();
}
