/*
 * Turns a filter type, frequency, Q and gain into normalised biquad coefficients, and evaluates
 * the response of such a set in decibels. designParametricEq first derives the terms shared by the
 * second-order designs, then picks a case by type. The first-order cases take only omega from
 * them, so q has no effect there, and gainDb matters only to the shelves and the peak. Each design
 * ends in fromDirect, which gives the feedback terms their stored sign. Nothing is kept between
 * calls.
 */
#include "dsp/stretch/eq/ParametricEqDesign.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/eq/CParametricEqIf.h"

#include <cmath>

namespace hParamEQ
{
namespace
{
constexpr float ln10 = 2.302585093f;

struct Prototype
{
    float omega, c, s, alpha, k, a1, a2;
};

// k is 1 / a0 with a0 = 1 + alpha, so a1 and a2 come out normalised. The shelves and the peak have
// an a0 that depends on the gain, so they must not use k, a1 or a2. Second-order types need a q
// other than 0.
Prototype makePrototype (float sampleRate, float frequencyHz, float q) noexcept
{
    Prototype p {};
    p.omega = frequencyHz * twoPi<float> / sampleRate;
    p.c = std::cos (p.omega);
    p.s = std::sin (p.omega);
    p.alpha = p.s / (2.0f * q);
    p.k = 1.0f / (1.0f + p.alpha);
    p.a1 = -2.0f * p.c * p.k;
    p.a2 = (1.0f - p.alpha) * p.k;
    return p;
}

// Expects coefficients already divided by a0 and with their usual signs; the negation happens here
// alone.
BiquadCoefficients fromDirect (float b0, float b1, float b2, float a1, float a2) noexcept
{
    return { b0, b1, b2, -a1, -a2 };
}

BiquadCoefficients shelf (const Prototype& p, float gainDb, bool high) noexcept
{
    // a is the square root of the shelf's amplitude gain, 10^(G/40): +12 dB gives 1.995, and a * a
    // = 3.98. At DC the alpha terms of the low shelf cancel and leave exactly a * a.
    const float a = std::exp (0.025f * ln10 * gainDb);
    const float twoSqrtAAlpha = 2.0f * std::sqrt (a) * p.alpha;
    const float plus = a + 1.0f, minus = a - 1.0f;
    if (! high)
    {
        const float a0 = plus + minus * p.c + twoSqrtAAlpha;
        return fromDirect (a * (plus - minus * p.c + twoSqrtAAlpha) / a0,
                           2.0f * a * (minus - plus * p.c) / a0,
                           a * (plus - minus * p.c - twoSqrtAAlpha) / a0,
                           -2.0f * (minus + plus * p.c) / a0,
                           (plus + minus * p.c - twoSqrtAAlpha) / a0);
    }
    // The low shelf mirrored in frequency: the sign of cos flips throughout, and b1 and a1 change
    // sign as well.
    const float a0 = plus - minus * p.c + twoSqrtAAlpha;
    return fromDirect (a * (plus + minus * p.c + twoSqrtAAlpha) / a0,
                       -2.0f * a * (minus + plus * p.c) / a0,
                       a * (plus + minus * p.c - twoSqrtAAlpha) / a0,
                       2.0f * (minus - plus * p.c) / a0,
                       (plus - minus * p.c - twoSqrtAAlpha) / a0);
}

/** First-order low shelf: H = (1 - e^-u z^-1) / (1 - e^-v z^-1), DC gain 10^(G/20), unity at the
    top. Its numerator is positive so that the shelf keeps the signal's polarity. */
BiquadCoefficients firstOrderLowShelfCoefficients (float omega, float gainDb) noexcept
{
    // m is at most 1. While omega is small the DC gain is close to u / v: +20 dB gives m = 0.1, u
    // = omega, v = 0.1 omega, so 10. A cut swaps u and v and is the exact inverse of the equal
    // boost.
    const float m = std::exp (-0.05f * ln10 * std::fabs (gainDb));
    const float u = gainDb > 0.0f ? omega : m * omega;
    const float v = gainDb > 0.0f ? omega * m : omega;
    return fromDirect (1.0f, -std::exp (-u), 0.0f, -std::exp (-v), 0.0f);
}

/** First-order high shelf: unity at DC, 10^(G/20) towards the top. */
BiquadCoefficients firstOrderHighShelfCoefficients (float omega, float gainDb) noexcept
{
    const float m = std::exp (0.05f * ln10 * std::fabs (gainDb));
    const float p = gainDb > 0.0f ? std::exp (-m * omega) : std::exp (-omega);
    const float q = gainDb > 0.0f ? std::exp (-omega) : std::exp (-m * omega);
    // p is the pole and q the zero; -t = (1 - p) / (1 - q) sets the DC gain to 1. omega must be
    // above 0, or q is 1 and the division fails. For +20 dB at omega = 0.01, p = 0.905 and q =
    // 0.990 give about 9.99 at the top.
    const float t = (1.0f - p) / (q - 1.0f);
    return fromDirect (-t, q * t, 0.0f, -p, 0.0f);
}

BiquadCoefficients peakingCoefficients (const Prototype& p, float gainDb) noexcept
{
    const float a = std::exp (0.025f * ln10 * gainDb);
    // Boost widens the numerator's alpha and narrows the denominator's, so the gain at the centre
    // is a * a whatever the Q.
    const float k = 1.0f / (1.0f + p.alpha / a);
    return fromDirect ((1.0f + p.alpha * a) * k, -2.0f * p.c * k, (1.0f - p.alpha * a) * k,
                       -2.0f * p.c * k, (1.0f - p.alpha / a) * k);
}
} // namespace

bool designParametricEq (int type, float sampleRate, float frequencyHz, float q, float gainDb,
                         BiquadCoefficients& out) noexcept
{
    const Prototype p = makePrototype (sampleRate, frequencyHz, q);
    switch (type)
    {
        case onePoleLowPass:
        {
            const float pole = std::exp (-p.omega);
            // 1.12 is 1 + 0.12, the sum of the numerator's weights, which keeps the DC gain at 1.
            // Change both numbers together.
            const float b0 = (1.0f - pole) / 1.12f;
            out = fromDirect (b0, 0.12f * b0, 0.0f, -pole, 0.0f);
            return true;
        }
        case lowPass:
            out = fromDirect ((1.0f - p.c) * p.k / 2.0f, (1.0f - p.c) * p.k, (1.0f - p.c) * p.k / 2.0f,
                              p.a1, p.a2);
            return true;
        case onePoleHighPass:
        {
            const float pole = std::exp (-p.omega);
            // The two taps cancel at DC, and the factor (1 + pole) / 2 makes the gain 1 at half
            // the sample rate.
            out = fromDirect ((1.0f + pole) / 2.0f, -(1.0f + pole) / 2.0f, 0.0f, -pole, 0.0f);
            return true;
        }
        case highPass:
            out = fromDirect ((1.0f + p.c) * p.k / 2.0f, -(1.0f + p.c) * p.k, (1.0f + p.c) * p.k / 2.0f,
                              p.a1, p.a2);
            return true;
        case bandPass:
            out = fromDirect (p.alpha * p.k, 0.0f, -p.alpha * p.k, p.a1, p.a2);
            return true;
        case firstOrderLowShelf:
            out = firstOrderLowShelfCoefficients (p.omega, gainDb);
            return true;
        case lowShelf:
            out = shelf (p, gainDb, false);
            return true;
        case firstOrderHighShelf:
            out = firstOrderHighShelfCoefficients (p.omega, gainDb);
            return true;
        case highShelf:
            out = shelf (p, gainDb, true);
            return true;
        case peaking:
            out = peakingCoefficients (p, gainDb);
            return true;
        case notch:
            out = fromDirect (p.k, p.a1, p.k, p.a1, p.a2);
            return true;
        case firstOrderAllPass:
        {
            const float pole = std::exp (-p.omega);
            // The magnitude is 1 everywhere, but the polarity is inverted at DC and upright at
            // half the sample rate.
            out = fromDirect (pole, -1.0f, 0.0f, -pole, 0.0f);
            return true;
        }
        case allPass:
            // The numerator is the denominator in reverse order, which makes the magnitude 1; the
            // last term is a0 * k, so 1 up to rounding.
            out = fromDirect (p.a2, p.a1, (1.0f + p.alpha) * p.k, p.a1, p.a2);
            return true;
        default:
            return false;
    }
}

float biquadMagnitudeDb (const BiquadCoefficients& c, float frequencyHz, float sampleRate) noexcept
{
    const double s = std::sin (static_cast<double> (frequencyHz) * twoPi<float> / sampleRate * 0.5);
    const double phi = 4.0 * s * s;
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, d1 = c.d1, d2 = c.d2;
    const double sumB = b0 + b1 + b2;
    const double sumA = 1.0 - d1 - d2;
    // |B|^2 with cos w = 1 - phi / 2 put in; d below is the same formula for 1, -d1, -d2. At DC
    // phi is 0 and only the squared sums remain.
    const double n = sumB * sumB + (b0 * b2 * phi - ((b0 + b2) * b1 + 4.0 * b0 * b2)) * phi;
    const double d = sumA * sumA + (-d2 * phi - (-4.0 * d2 - (1.0 - d2) * d1)) * phi;
    // n / d is a power ratio, hence 10 and not 20. An exact zero of the filter, such as a
    // high-pass at DC, gives minus infinity.
    return static_cast<float> (10.0 * std::log10 (n / d));
}
} // namespace hParamEQ
