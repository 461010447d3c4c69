#pragma once

#include "framework/lib/converters/LogarithmicValueModifier.h"

namespace hrbControllableAudio
{
/** Presents a stored stretch factor as log10 (1 / stretch), so that faster playback shows positive
    values: 0.25 shows +0.602, 4 shows −0.602, and presenting v stores 10^(−v). The stretch is
    clamped to the single-precision 1e-16 before it is inverted, so a stored 0 shows about +16,
    never an infinity. For double parameters. */
class StretchLinearizerModifier final : public hrbControllableLib::LogarithmicValueModifier
{
public:
    StretchLinearizerModifier();

    using LogarithmicValueModifier::apply;
    using LogarithmicValueModifier::applyInverse;
    int apply (const hrbControllableAPI::ParameterValue& value, const double& stored, double& presented) const override;
    int applyInverse (const hrbControllableAPI::ParameterValue& value, const double& presented, double& stored) const override;
};
} // namespace hrbControllableAudio
