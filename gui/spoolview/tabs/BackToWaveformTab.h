#pragma once

#include "gui/spoolview/tabs/ParameterEditorTab.h"

/** "SPOOLVIEW": closes every editor so that the waveform shows; active while none is open.
    Message thread. */
class BackToWaveformTab final : public ParameterEditorTab
{
public:
    BackToWaveformTab (TabOwner& owner, float angle);

    bool isActive() const override;

protected:
    void clicked() override;
};
