#pragma once

#include "framework/toolbox/widgets/BoundWidgetListener.h"

namespace hrbControllableToolbox
{
/** A combo box over a parameter's choices, item id i + 1 standing for choice i. Selecting an item
    writes that choice; an automated parameter receives it through the host as one gesture. Text
    typed into an editable box is committed as the value's text. */
class ParameterComboBoxListener final : public BoundWidgetListener<juce::ComboBox, int>
{
public:
    ParameterComboBoxListener (juce::ComboBox& comboBox, hrbControllableAPI::Parameter& parameter)
        : BoundWidgetListener (comboBox, parameter, -1)
    {
    }

    void comboBoxChanged (juce::ComboBox*) override;
};
} // namespace hrbControllableToolbox
