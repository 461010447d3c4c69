#pragma once

#include "framework/toolbox/widgets/WidgetUpdater.h"

namespace hrbControllableToolbox
{
/** Shows a parameter's choices as a combo box's items (choice i as item id i + 1; a choice
    without text gets no item) and its value as the selected item, or as the box's text when the
    value is no choice. */
class ComboBoxChangeListener final : public WidgetUpdater<juce::ComboBox>
{
public:
    ComboBoxChangeListener (juce::ComboBox& comboBox, hrbControllableAPI::Parameter& parameter)
        : WidgetUpdater (comboBox, parameter, -1)
    {
    }

protected:
    void updateWidget (const hrbControllableAPI::ParameterValue& value) override;

    /** Rebuilds the items only when their texts or ids differ from the choices. */
    void choicesChanged (const hrbControllableAPI::ParameterValueList& choices) override;
};
} // namespace hrbControllableToolbox
