/*
 * Maps a two-state value to 0.5 or 1 and back, with the threshold midway so that both survive the
 * round trip.
 */
#include "gui/spoolview/editors/ReverseAutomationNormalizer.h"

float ReverseAutomationNormalizer::toNormalized (double value, double, double) const
{
    return value > 0.5 ? 1.0f : 0.5f;
}

double ReverseAutomationNormalizer::fromNormalized (float normalized, double, double) const
{
    return normalized > 0.75f ? 1.0 : 0.0;
}

bool ReverseAutomationNormalizer::canNormalize (double, double) const
{
    return true;
}
