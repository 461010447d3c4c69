#pragma once

#include "framework/api/Parameter.h"
#include "gui/spoolview/tabs/SpoolviewTab.h"

class XyModeEditorLoop;

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}

/** "LOOP" / "SINGLE": switches looping of the edit loop and every other selected key on or off
    and opens nothing. Its label says the edit loop's "loopingEnabled" (empty until the looping
    editor is connected) and is drawn again whenever that changes, wherever the change comes
    from; highlighted only under the pointer. Message thread. */
class LoopOnOffTab final : public SpoolviewTab, public hrbControllableAPI::ParameterChangeListener
{
public:
    LoopOnOffTab (TabOwner& owner, float angle, XyModeEditorLoop& loopingEditor);
    ~LoopOnOffTab() override;

    /** Listens (asynchronously, recorded with the connector) to the looping editor's parameter;
        call after the editor is connected. Once only: later calls do nothing. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector);

    bool shouldHighlight() const override;
    juce::String getLabel() const override;

    /** The label follows the new value. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

protected:
    void clicked() override;

private:
    hrbControllableAPI::ParameterPtr looping;
};
