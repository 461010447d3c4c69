/*
 * Converts a stored factor to cents and back: the base class does the logarithm in semitones, and
 * the overrides only scale by 100.
 */
#include "player/sources/stretch/PitchCentsModifier.h"

namespace hrbControllableAudio
{
namespace
{
// The base presents semitones (12 × log2); a semitone is 100 cents.
constexpr double centsPerSemitone = 100.0;
} // namespace

PitchCentsModifier::PitchCentsModifier() : LogarithmicValueModifier (2.0, 12.0, 1.0) {}

int PitchCentsModifier::apply (const hrbControllableAPI::ParameterValue& value, const double& stored, double& presented) const
{
    double semitones = 0.0;
    LogarithmicValueModifier::apply (value, stored, semitones);
    presented = semitones * centsPerSemitone;
    return 0;
}

int PitchCentsModifier::applyInverse (const hrbControllableAPI::ParameterValue& value, const double& presented, double& stored) const
{
    // Divides before the base inverts the logarithm: 1200 cents become 12 semitones, which give
    // the factor 2.
    return LogarithmicValueModifier::applyInverse (value, presented / centsPerSemitone, stored);
}
} // namespace hrbControllableAudio
