/*
 * Fits a sine, a cosine and a constant at a known frequency by summing the 3 x 3 normal equations
 * and solving them, then passes over the samples again to measure what the fit leaves over.
 */
#include "tests/dsp/stretch/support/SineFit.h"

#include <cmath>

namespace stretchtest
{
SineFit fitSine (const std::vector<float>& y, std::size_t from, double w)
{
    double m[3][3] = {}, r[3] = {};
    for (std::size_t n = from; n < y.size(); ++n)
    {
        // The angle counts from y[0], not from `from`; the residual pass must use the same origin
        // or the coefficients would not match.
        const double basis[3] = { std::sin (w * double (n)), std::cos (w * double (n)), 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            r[i] += basis[i] * y[n];
            for (int j = 0; j < 3; ++j)
                m[i][j] += basis[i] * basis[j];
        }
    }
    for (int col = 0; col < 3; ++col) // Gaussian elimination; the normal equations are well conditioned
        for (int row = col + 1; row < 3; ++row)
        {
            const double f = m[row][col] / m[col][col];
            for (int k = col; k < 3; ++k)
                m[row][k] -= f * m[col][k];
            r[row] -= f * r[col];
        }
    double x[3];
    // Back substitution starts at the constant, the one unknown left in the last row, and each
    // earlier row uses the values already solved.
    for (int i = 2; i >= 0; --i)
    {
        x[i] = r[i];
        for (int k = i + 1; k < 3; ++k)
            x[i] -= m[i][k] * x[k];
        x[i] /= m[i][i];
    }

    SineFit fit;
    // The sine and cosine parts combine to one amplitude whatever the phase: coefficients 3 and 4
    // give 5.
    fit.amplitude = std::hypot (x[0], x[1]);
    double residual = 0;
    for (std::size_t n = from; n < y.size(); ++n)
    {
        const double e = y[n] - (x[0] * std::sin (w * double (n)) + x[1] * std::cos (w * double (n)) + x[2]);
        residual += e * e;
    }
    fit.residualRms = y.size() > from ? std::sqrt (residual / double (y.size() - from)) : 0.0;
    return fit;
}
} // namespace stretchtest
