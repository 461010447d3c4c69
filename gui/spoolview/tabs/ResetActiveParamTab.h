#pragma once

#include "gui/spoolview/tabs/ParameterEditorTab.h"

/** "RESET PAR": the open editor's values (or, with none open, the loop range) return to their
    defaults on every selected key. Message thread. */
class ResetActiveParamTab final : public ParameterEditorTab
{
public:
    ResetActiveParamTab (TabOwner& owner, float angle);

protected:
    void clicked() override;
};
