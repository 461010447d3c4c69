#pragma once

#include <cstddef>
#include <vector>

namespace stretchtest
{
struct SineFit
{
    double amplitude = 0; // of the fitted sine
    double residualRms = 0; // what the fit of a sin + b cos + dc leaves unexplained
};

/** Least-squares fit of a sine of normalised angular frequency w (radians per sample) plus a
    constant to y[from .. end). Unlike a plain projection it is not disturbed by partial periods. */
SineFit fitSine (const std::vector<float>& y, std::size_t from, double w);
} // namespace stretchtest
