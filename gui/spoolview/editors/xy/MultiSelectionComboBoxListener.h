#pragma once

#include "framework/api/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EditorOwner;

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}

/** Carries a combo box's choice to the other selected keys: the box's own binding sets the edit
    loop's parameter, this listener gives every other selected key the choice of the same index,
    and, for a parameter that changes how samples are prepared, marks every selected key as
    adjusting. Message thread. */
class MultiSelectionComboBoxListener final : public juce::ComboBox::Listener
{
public:
    MultiSelectionComboBoxListener (EditorOwner& owner, hrbControllableAPI::Parameter& parameter, bool markAdjusting);

    void comboBoxChanged (juce::ComboBox* box) override;

    /** Binds the box to the parameter through the connector and gives it a listener of this kind,
        which the caller keeps (and removes from the box) for as long as the box lives. Nothing
        for a null parameter. */
    static std::unique_ptr<MultiSelectionComboBoxListener> bind (hrbControllableToolbox::ControllableComponentConnector& connector,
                                                                 juce::ComboBox& box, hrbControllableAPI::Parameter* parameter,
                                                                 EditorOwner& owner, bool markAdjusting);

private:
    EditorOwner& owner;
    const hrbControllableAPI::ParameterPtr parameter;
    const bool markAdjusting;
};
