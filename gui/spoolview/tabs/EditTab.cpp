/*
 * Leaves slice mode on a press, after opening the default editors if none is open, and lays the
 * tab out again.
 */
#include "gui/spoolview/tabs/EditTab.h"

EditTab::EditTab (TabOwner& ownerView, float centreAngle) : ParameterEditorTab (ownerView, "EDIT", centreAngle, "edit the chosen sample") {}

bool EditTab::isActive() const
{
    return owner.getActiveEditor() != nullptr && ! owner.isSliceMode();
}

void EditTab::clicked()
{
    if (owner.getActiveEditor() == nullptr)
        owner.showDefaultEditors();
    owner.setSliceMode (false);
    resized();
}
