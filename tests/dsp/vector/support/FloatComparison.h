#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vendril::test
{
/** The special floats the vector tests' tables of cases are written with. */
inline constexpr float infinity = std::numeric_limits<float>::infinity();
inline constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** Distance in units in the last place between two finite floats of any sign. */
inline std::int64_t ulpDistance (float a, float b)
{
    const auto ordered = [] (float x) {
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits < 0 ? std::int64_t (INT32_MIN) - bits : std::int64_t (bits);
    };
    const std::int64_t d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

/** Same value (NaN matches NaN, infinities match by sign) within `ulps`. */
inline ::testing::AssertionResult sameFloat (float actual, float expected, int ulps = 0)
{
    if (std::isnan (expected) ? std::isnan (actual)
                              : (std::isinf (expected) ? actual == expected
                                                       : ! std::isnan (actual) && ulpDistance (actual, expected) <= ulps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

/** The same length and the same bits in every element (NaN payloads and the sign of zero count). */
inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

inline void expectSameFloats (const float* actual, const std::vector<float>& expected, int ulps = 0)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (sameFloat (actual[i], expected[i], ulps)) << "at index " << i;
}

/** n seeded uniform floats in [low, high). */
inline std::vector<float> randomFloats (std::uint32_t seed, std::size_t n, float low, float high)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (low, high);
    std::vector<float> values (n);
    for (auto& v : values)
        v = uniform (random);
    return values;
}
} // namespace vendril::test
