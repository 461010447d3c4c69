/*
 * Converts between a choice parameter's values and host positions by index in its choice array,
 * not by the size of the values. Both directions fetch the choices afresh and scale by their count
 * less one; the limits passed in matter only as the fallback for an empty list.
 */
#include "framework/lib/automation/ChoiceAutomationNormalizer.h"

#include "framework/lib/automation/AutomationLimits.h"
#include "framework/lib/automation/NormalizedRange.h"

#include <cmath>

namespace hrbControllableLib
{
namespace
{
int numChoicesOf (const hrbControllableAPI::Parameter& parameter)
{
    const auto* choices = parameter.getChoices();
    return choices != nullptr ? choices->size() : 0;
}
} // namespace

bool ChoiceAutomationNormalizer::canNormalize (double, double) const
{
    return numChoicesOf (parameter) >= 2;
}

float ChoiceAutomationNormalizer::toNormalized (double value, double, double) const
{
    const auto* choices = parameter.getChoices();

    // A single choice would make the divisor below 0.
    if (choices == nullptr || choices->size() < 2)
        return 0.0f;

    const auto& entries = choices->getArray();
    int below = -1;

    for (int i = 0; i < entries.size(); ++i)
    {
        const double entry = entries.getObjectPointerUnchecked (i)->getAsDouble();

        // Tested before the comparison below, so a value a rounding error under its choice is not
        // given to the one before.
        if (std::abs (entry - value) <= automationLimits::choiceTolerance)
            return clampNormalized (static_cast<float> (i) / static_cast<float> (entries.size() - 1));

        if (value > entry)
            below = i;
    }

    // With choices 10, 20 and 50, value 30 leaves below at 1 and gives 1 / 2 = 0.5; value 5 leaves
    // it at -1, which the clamp turns into 0.
    return clampNormalized (static_cast<float> (below) / static_cast<float> (entries.size() - 1));
}

double ChoiceAutomationNormalizer::fromNormalized (float normalized, double minimum, double) const
{
    const auto* choices = parameter.getChoices();

    if (choices == nullptr || choices->size() == 0)
        return fallbackValue (minimum);

    const auto& entries = choices->getArray();
    const float position = static_cast<float> (entries.size() - 1) * clampNormalized (normalized);
    // With three choices, host value 0.25 is position 0.5 and goes to index 0, while 0.75 is
    // position 1.5 and goes to index 2.
    const int index = static_cast<int> (std::nearbyint (position));
    return entries.getObjectPointerUnchecked (juce::jlimit (0, entries.size() - 1, index))->getAsDouble();
}
} // namespace hrbControllableLib
