/*
 * Finds the choice closest to a float value by its presented distance to the defined choices, and
 * leaves applying it to the caller.
 */
#include "framework/lib/values/FloatParameterValue.h"

#include <limits>

namespace hrbControllableLib
{
hrbControllableAPI::ParameterValue* FloatParameterValue::snapToChoice()
{
    setChoiceIndex (-1);
    auto* choices = getParameter()->getChoices();

    if (choices == nullptr || choices->size() == 0)
        return this;

    const double value = getAsDouble();
    hrbControllableAPI::ParameterValue* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::max();

    for (auto* choice : choices->getArray())
    {
        if (choice->isUndefined())
            continue;

        // Strictly less keeps the first of equals: for 2.5 with choices 2.0 and 3.0, both 0.5
        // away, 2.0 stays.
        if (const double distance = std::abs (choice->getAsDouble() - value); distance < nearestDistance)
        {
            nearest = choice;
            nearestDistance = distance;
        }
    }

    return nearest;
}
} // namespace hrbControllableLib
