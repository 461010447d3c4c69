#pragma once

#include "gui/spoolview/tabs/ParameterEditorTab.h"

/** "EDIT": ends slice mode, so that the open mode's pad shows; with nothing open it opens the
    volume editors first. Active while a pad is open outside slice mode. Message thread. */
class EditTab final : public ParameterEditorTab
{
public:
    EditTab (TabOwner& owner, float angle);

    bool isActive() const override;

protected:
    void clicked() override;
};
