#pragma once

#include "framework/lib/converters/LogarithmicValueModifier.h"

namespace hrbControllableAudio
{
/** Presents a stored pitch factor in cents: 1200 × log2 (factor), so 0.5 shows −1200 and 2 shows
    1200. A stored factor below the single-precision 1e-16 reads as that floor (about −63781
    cents), never as an infinity. For double parameters. */
class PitchCentsModifier final : public hrbControllableLib::LogarithmicValueModifier
{
public:
    PitchCentsModifier();

    using LogarithmicValueModifier::apply;
    using LogarithmicValueModifier::applyInverse;
    int apply (const hrbControllableAPI::ParameterValue& value, const double& stored, double& presented) const override;
    int applyInverse (const hrbControllableAPI::ParameterValue& value, const double& presented, double& stored) const override;
};
} // namespace hrbControllableAudio
