#pragma once

#include "gui/spoolview/tabs/ParameterEditorTab.h"

/** "SEQUENCE": turns slice mode on, so that the open mode's per-slice editor shows; with nothing
    open it opens the volume editors first. Active in slice mode with an editor open; disabled
    while a pad without a per-slice editor is open. Message thread. */
class SequenceTab final : public ParameterEditorTab
{
public:
    SequenceTab (TabOwner& owner, float angle);

    bool isActive() const override;
    bool isTabEnabled() const override;

protected:
    void clicked() override;
};
