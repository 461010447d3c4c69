/*
 * Puts the loop view into slice mode, first opening the default editors if none is open.
 */
#include "gui/editor/spoolview/tabs/SequenceTab.h"

#include "gui/editor/spoolview/SpoolviewComponent.h"

SequenceTab::SequenceTab (SpoolviewComponent& ownerView, float centreAngle)
    : ParameterEditorTab (ownerView, "SEQUENCE", centreAngle, "choose a different parameter value for each slice")
{
}

bool SequenceTab::isActive() const
{
    return owner.getActiveEditor() != nullptr && owner.isSliceMode();
}

bool SequenceTab::isTabEnabled() const
{
    // Disabled only while an xy editor is active without a slice editor; with neither, a click can
    // still open the defaults.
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
