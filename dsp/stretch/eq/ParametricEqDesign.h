#pragma once

namespace hParamEQ
{
/** Coefficients of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), with the feedback
    coefficients stored negated (d1 = -a1, d2 = -a2) as the filter loop uses them. */
struct BiquadCoefficients
{
    float b0 = 0, b1 = 0, b2 = 0;
    float d1 = 0, d2 = 0;
};

/** Designs the filter of `type` (ParametricEqType) in float arithmetic from the audio-EQ cookbook
    formulas and their first-order counterparts. Returns false and leaves `out` untouched for a
    type outside 0 .. 12. */
bool designParametricEq (int type, float sampleRate, float frequencyHz, float q, float gainDb,
                         BiquadCoefficients& out) noexcept;

/** 20 log10 |H(e^jw)| of the coefficients at frequencyHz, evaluated in double from
    |H|^2 = N / D written in phi = 4 sin^2(w / 2), which stays accurate at low frequencies. */
float biquadMagnitudeDb (const BiquadCoefficients& c, float frequencyHz, float sampleRate) noexcept;
} // namespace hParamEQ
