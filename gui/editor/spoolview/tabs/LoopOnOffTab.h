#pragma once

#include "gui/editor/spoolview/tabs/SpoolviewTab.h"

class XyModeEditorLoop;

/** "LOOP" / "SINGLE": switches looping of the edit loop and every other selected key on or off
    and opens nothing. Its label says the edit loop's "loopingEnabled" (empty until the looping
    editor is connected); highlighted only under the pointer. Message thread. */
class LoopOnOffTab final : public SpoolviewTab
{
public:
    LoopOnOffTab (SpoolviewComponent& owner, float angle, XyModeEditorLoop& loopingEditor);

    bool shouldHighlight() const override;
    juce::String getLabel() const override;

protected:
    void clicked() override;
};
