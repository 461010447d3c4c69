/*
 * Converts between values and thumb proportions, either linearly in two halves or by index in a
 * list of choices.
 */
#include "gui/spoolview/editors/time/SliderModifiers.h"

#include <cmath>

namespace SliderModifiers
{
float LinearModifier::toProportion (float value) const
{
    if (value < centre)
    {
        const float lowerWidth = std::abs (centre - minimum);
        if (lowerWidth <= 0.0f)
            return centreProportion;
        return juce::jlimit (0.0f, 1.0f, (value - minimum) / lowerWidth * centreProportion);
    }
    const float upperWidth = maximum - centre;
    if (upperWidth <= 0.0f)
        return centreProportion;
    // With the range 0.125 to 8 and centre 1, the value 4.5 gives 0.5 + 3.5 / 7 × 0.5 = 0.75, and
    // fromProportion turns 0.75 back into 4.5.
    return juce::jlimit (0.0f, 1.0f, centreProportion + (value - centre) / upperWidth * centreProportion);
}

float LinearModifier::fromProportion (float proportion) const
{
    if (proportion < centreProportion)
        return minimum + std::abs (centre - minimum) * proportion / centreProportion;
    return centre + (proportion - centreProportion) / centreProportion * (maximum - centre);
}

int RasteredModifier::steps() const
{
    const int count = choices.size();
    // Three choices give 2 steps and four give 4, so index 1 or index 2 respectively falls on 0.5.
    return count % 2 == 1 ? count - 1 : count;
}

float RasteredModifier::toProportion (float value) const
{
    const int divisions = steps();
    if (divisions == 0)
        return centreProportion;
    int nearest = 0;
    for (int i = 1; i < choices.size(); ++i)
        if (std::abs (choices.getUnchecked (i) - value) < std::abs (choices.getUnchecked (nearest) - value))
            nearest = i;
    return (float) nearest / (float) divisions;
}

float RasteredModifier::fromProportion (float proportion) const
{
    if (choices.isEmpty())
        return -1.0f;
    // Four choices at proportion 1 round to index 4, which the clamp brings back to 3, the last
    // choice.
    const int index = juce::jlimit (0, choices.size() - 1, (int) std::lround (proportion * (float) steps()));
    return (float) choices.getUnchecked (index);
}
} // namespace SliderModifiers
