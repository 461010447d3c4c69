/*
 * Turns slice mode on after making sure that some editor is open.
 */
#include "gui/spoolview/tabs/SequenceTab.h"

SequenceTab::SequenceTab (TabOwner& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "SEQUENCE", centreAngle, "choose a different parameter value for each slice")
{
}

bool SequenceTab::isActive() const
{
    return owner.getActiveEditor() != nullptr && owner.isSliceMode();
}

bool SequenceTab::isTabEnabled() const
{
    // Only an open pad without a slice editor disables the tab; with neither open the second test
    // passes, so a press can open the defaults.
    return owner.getActiveSliceEditor() != nullptr || owner.getActiveXyEditor() == nullptr;
}

void SequenceTab::clicked()
{
    if (! isTabEnabled())
        return;
    if (owner.getActiveEditor() == nullptr)
        owner.showDefaultEditors();
    owner.setSliceMode (true);
    resized();
}
