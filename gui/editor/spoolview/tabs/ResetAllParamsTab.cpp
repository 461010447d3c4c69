/*
 * A click runs the loop view's reset of every selected key, then redraws the tab.
 */
#include "gui/editor/spoolview/tabs/ResetAllParamsTab.h"

#include "gui/editor/spoolview/SpoolviewComponent.h"

ResetAllParamsTab::ResetAllParamsTab (SpoolviewComponent& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "RESET ALL", centreAngle, "reset all changes and restore original loop")
{
}

void ResetAllParamsTab::clicked()
{
    owner.resetAllParameters();
    repaint();
}
