#pragma once

#include "dsp/stretch/eq/ParametricEqDesign.h"

namespace hParamEQ
{
/** Four lanes: the compiler keeps a Quad in one SSE register and does each operation on every
    lane at once, with the same IEEE single-precision result per lane as the scalar operation. */
using Quad = float __attribute__ ((vector_size (16)));

/** BiquadCoefficients with each coefficient in four lanes: one section to a lane. */
struct QuadCoefficients
{
    Quad b0, b1, b2, d1, d2;
};

/** One section step of the transposed direct form II, the one place its arithmetic is written;
    Sample is a float or a Quad, Coefficients BiquadCoefficients or QuadCoefficients. */
template <typename Sample, typename Coefficients>
inline Sample biquadStep (const Coefficients& c, Sample x, Sample& s1, Sample& s2) noexcept
{
    const Sample y = c.b0 * x + s1;
    s1 = c.b1 * x + c.d1 * y + s2;
    s2 = c.b2 * x + c.d2 * y;
    return y;
}
} // namespace hParamEQ
