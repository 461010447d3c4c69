#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
template <typename T>
class MathConstants : public ::testing::Test
{
};

using FloatTypes = ::testing::Types<float, double, long double>;
TYPED_TEST_SUITE (MathConstants, FloatTypes);

/** Each constant is within half an ulp of the long double value: the nearest value of its type. */
template <typename T>
void expectNearest (T value, long double reference)
{
    const long double halfUlp = (static_cast<long double> (std::nextafter (value, T (8))) - value) / 2;
    EXPECT_LE (std::fabs (static_cast<long double> (value) - reference), halfUlp) << static_cast<double> (value);
}

TYPED_TEST (MathConstants, AreTheNearestValuesAndScaleExactly)
{
    using T = TypeParam;
    expectNearest (pi<T>, pi<long double>);
    expectNearest (twoPi<T>, 2 * pi<long double>);
    expectNearest (halfPi<T>, pi<long double> / 2);
    // Phase wrapping adds and subtracts twoPi to bring values back into (−π, π]: doubling and
    // halving must hold exactly.
    EXPECT_EQ (twoPi<T>, 2 * pi<T>);
    EXPECT_EQ (halfPi<T>, pi<T> / 2);
}
} // namespace
