#pragma once

#include "gui/spoolview/tabs/ParameterEditorTab.h"

/** "RESET ALL": every editor's values and the loop range return to their defaults on every
    selected key. Message thread. */
class ResetAllParamsTab final : public ParameterEditorTab
{
public:
    ResetAllParamsTab (TabOwner& owner, float angle);

protected:
    void clicked() override;
};
