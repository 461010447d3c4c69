#include "dsp/kernels/SinCos.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/KernelLimits.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float twoOverPi = 0.63661975f;
/** 1.5 · 2^23: adding and subtracting it rounds a float of magnitude below 2^22 to an integer. */
constexpr float roundingShift = 12582912.0f;
/** π/2 in two parts; the first has trailing zero bits, so q times it is exact for every quadrant
    the fast path meets. */
constexpr double halfPiHigh = 1.5707963267923333;
constexpr double halfPiLow = 2.563344151594519e-12;

/** NaN compares false, so NaNs take the accurate path together with the infinities. */
bool takesFastPath (float x) noexcept
{
    return std::fabs (x) <= KernelLimits::sinCosFastPathLimit;
}
} // namespace

void sinCosFastPath (float x, float& sine, float& cosine) noexcept
{
    const float q = (x * twoOverPi + roundingShift) - roundingShift;
    const double qd = q;
    const double r = (static_cast<double> (x) - qd * halfPiHigh) - qd * halfPiLow;
    const double r2 = r * r;

    const double s = r * (1.0 + r2 * (-0.16666654612881793 + r2 * (0.008332160761521766 + r2 * -0.00019515283190447318)));
    const double c = 1.0 + r2 * (-0.5 + r2 * (0.04166664568297557 + r2 * (-0.0013887316254360454 + r2 * 0.00002443315705834904)));

    switch (static_cast<int> (q) & 3)
    {
        case 0:
            sine = static_cast<float> (s);
            cosine = static_cast<float> (c);
            break;
        case 1:
            sine = static_cast<float> (c);
            cosine = static_cast<float> (-s);
            break;
        case 2:
            sine = static_cast<float> (-s);
            cosine = static_cast<float> (-c);
            break;
        default:
            sine = static_cast<float> (-c);
            cosine = static_cast<float> (s);
            break;
    }
}

int sinCosAccuratePath (float x, float& sine, float& cosine) noexcept
{
    if (std::isinf (x))
    {
        sine = cosine = std::numeric_limits<float>::quiet_NaN();
        return KernelStatus::infiniteSinCosInput;
    }
    if (std::isnan (x))
    {
        sine = cosine = x * x;
        return KernelStatus::ok;
    }

    // The platform's double sine and cosine reduce large arguments exactly; rounding their
    // results to float is float-accurate.
    const double xd = x;
    sine = static_cast<float> (std::sin (xd));
    cosine = static_cast<float> (std::cos (xd));
    return KernelStatus::ok;
}

int kernSinCosF32Checked (const float* in, float* sinOut, float* cosOut, int n) noexcept
{
    if (in == nullptr || sinOut == nullptr || cosOut == nullptr)
        return KernelStatus::nullPointer;
    if (n < 1)
        return KernelStatus::badCount;

    int status = KernelStatus::ok;
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        float s, c;
        if (takesFastPath (x))
            sinCosFastPath (x, s, c);
        else if (sinCosAccuratePath (x, s, c) != KernelStatus::ok)
            status = KernelStatus::infiniteSinCosInput;
        sinOut[i] = s;
        cosOut[i] = c;
    }
    return status;
}
