/*
 * Passes a parameter's change to the widget hooks in a fixed order: choices, limits, value. Items
 * and range are thus current before the value is shown.
 */
#include "framework/toolbox/widgets/ParameterToolboxListener.h"

namespace hrbControllableToolbox
{
void ParameterToolboxListener::parameterChanged (hrbControllableAPI::ParameterPtr changed)
{
    auto& parameter = provider.getParameter();

    if (changed.get() != &parameter)
        return;

    if (const auto* choices = parameter.getChoices(); choices != nullptr && choices->size() > 0)
        choicesChanged (*choices);

    const auto* minimum = parameter.getMinimum();
    const auto* maximum = parameter.getMaximum();

    if (minimum != nullptr && maximum != nullptr && ! minimum->isUndefined() && ! maximum->isUndefined())
        limitsChanged (*minimum, *maximum);

    // A missing list entry or undefined value leaves the widget showing its last state.
    if (const auto value = provider.getValue(); value != nullptr && ! value->isUndefined())
        updateWidget (*value);
}
} // namespace hrbControllableToolbox
