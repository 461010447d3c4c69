/*
 * A click leaves the choice of what to reset to the loop view, then redraws the tab.
 */
#include "gui/editor/spoolview/tabs/ResetActiveParamTab.h"

#include "gui/editor/spoolview/SpoolviewComponent.h"

ResetActiveParamTab::ResetActiveParamTab (SpoolviewComponent& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "RESET PAR", centreAngle, "reset the settings of the chosen parameter")
{
}

void ResetActiveParamTab::clicked()
{
    owner.resetActiveParameter();
    repaint();
}
