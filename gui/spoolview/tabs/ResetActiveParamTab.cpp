/*
 * Leaves the reset to the owner; having no editors, the tab highlights only under the pointer.
 */
#include "gui/spoolview/tabs/ResetActiveParamTab.h"

ResetActiveParamTab::ResetActiveParamTab (TabOwner& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "RESET PAR", centreAngle, "reset the settings of the chosen parameter")
{
}

void ResetActiveParamTab::clicked()
{
    owner.resetActiveParameter();
    repaint();
}
