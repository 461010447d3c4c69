#include "dsp/vector/ops/PortableVectorOps.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/kernels/SinCos.h"
#include "dsp/vector/ops/ElementwiseLoops.h"

#include <cmath>

namespace
{
/** The float nearest 1/(2π). */
constexpr float inverseTwoPi = 0.15915494f;
} // namespace

int multiplyComplexPacked_gen (float* dst, const float* src, int pairs)
{
    dst[0] *= src[0];
    dst[1] *= src[1];
    for (int k = 1; k < pairs; ++k)
    {
        const float dr = dst[2 * k], di = dst[2 * k + 1];
        const float sr = src[2 * k], si = src[2 * k + 1];
        dst[2 * k] = dr * sr - di * si;
        dst[2 * k + 1] = dr * si + di * sr;
    }
    return 0;
}

int phase_gen (float* out, const float* spectrum, int pairs)
{
    out[0] = pi<float>;
    for (int k = 1; k < pairs; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        // A bin on the imaginary axis gets π/2 whatever the sign of its imaginary part.
        out[k] = (re == 0.0f && im != 0.0f) ? halfPi<float> : std::atan2 (im, re);
    }
    return 0;
}

int multiplyAddComplexPacked_gen (float* dst, const float* a, const float* b, int pairs)
{
    dst[0] += a[0] * b[0];
    dst[1] += a[1] * b[1];
    for (int k = 1; k < pairs; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        dst[2 * k] += ar * br - ai * bi;
        dst[2 * k + 1] += ar * bi + ai * br;
    }
    return 0;
}

int magnitude_gen (float* out, const float* spectrum, int pairs)
{
    out[0] = std::fabs (spectrum[0]);
    for (int k = 1; k < pairs; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        out[k] = std::sqrt (re * re + im * im);
    }
    return 0;
}

int wrapPhase_gen (float* out, const float* in, int n)
{
    elementwise::map (out, in, n, [] (float x) {
        const float b = x + pi<float>;
        const float wrapped = std::floor (b * -inverseTwoPi) * twoPi<float> + b + pi<float>;
        // Rounding lets inputs of a few hundred and more land a few ulps outside (−π, π];
        // one more turn brings them back (exactly, as twoPi<float> is twice pi<float>).
        if (wrapped > pi<float>)
            return wrapped - twoPi<float>;
        if (wrapped <= -pi<float>)
            return wrapped + twoPi<float>;
        return wrapped;
    });
    return 0;
}

int sinCos_gen (float* sinOut, float* cosOut, const float* in, int n)
{
    return kernSinCosF32Checked (in, sinOut, cosOut, n);
}
