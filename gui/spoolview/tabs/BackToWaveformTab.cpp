/*
 * Closes the open editors through the owner, and counts as active exactly while the owner reports
 * no active editor.
 */
#include "gui/spoolview/tabs/BackToWaveformTab.h"

BackToWaveformTab::BackToWaveformTab (TabOwner& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "SPOOLVIEW", centreAngle, "view the wave form of the chosen sample")
{
}

bool BackToWaveformTab::isActive() const
{
    return owner.getActiveEditor() == nullptr;
}

void BackToWaveformTab::clicked()
{
    owner.closeEditors();
}
