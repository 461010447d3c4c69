#include "player/sources/stretch/StretchLinearizerModifier.h"

namespace hrbControllableAudio
{
StretchLinearizerModifier::StretchLinearizerModifier() : LogarithmicValueModifier (10.0, 1.0, 1.0) {}

int StretchLinearizerModifier::apply (const hrbControllableAPI::ParameterValue& value, const double& stored, double& presented) const
{
    // log10 (1 / s) = −log10 (s); the base clamps s before the logarithm, so 0 stays finite.
    double logarithm = 0.0;
    LogarithmicValueModifier::apply (value, stored, logarithm);
    presented = -logarithm;
    return 0;
}

int StretchLinearizerModifier::applyInverse (const hrbControllableAPI::ParameterValue& value, const double& presented, double& stored) const
{
    return LogarithmicValueModifier::applyInverse (value, -presented, stored);
}
} // namespace hrbControllableAudio
