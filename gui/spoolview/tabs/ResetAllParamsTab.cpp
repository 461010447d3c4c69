/*
 * Hands the full reset to the owner on a press, then redraws the whole tab.
 */
#include "gui/spoolview/tabs/ResetAllParamsTab.h"

ResetAllParamsTab::ResetAllParamsTab (TabOwner& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "RESET ALL", centreAngle, "reset all changes and restore original loop")
{
}

void ResetAllParamsTab::clicked()
{
    owner.resetAllParameters();
    repaint();
}
