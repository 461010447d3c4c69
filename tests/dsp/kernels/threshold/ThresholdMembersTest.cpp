/*
 * Runs threshold kernels over arrays and compares the outcome bit for bit with a scalar rule for
 * one element. Each table row pairs a runner, which calls one kernel with fixed levels, with its
 * model; checkCases draws inputs from a pool of boundary values and sweeps length, offset and
 * aliasing. The levels, models and pools for floating-point and integer elements come from two
 * templates, so a level changed there alters the runners, the expected values and part of the real
 * pool together. Results that depend on an element's position or on crossed levels do not fit a
 * one-element model and have hand-written rows at the end.
 */
#include "tests/dsp/kernels/support/OtherTypeKernelsAt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using K = OtherTypeKernels;
using I16 = std::int16_t;
using I32 = std::int32_t;

class ThresholdMembersAt : public vendril::test::OtherTypeKernelsAt
{
};

/** One member with fixed levels and values and its model, written from the member's rule. An
    in-place member's runner works on dst, which the check fills with the source first. */
template <typename T>
struct ThresholdCase
{
    // Printed when an element differs, so it carries the direction code where one kernel has
    // several rows.
    const char* name;
    // A plain function pointer, so a runner cannot capture anything; its levels must be static
    // constants or literals.
    void (*run) (const K&, const T* src, T* dst, int n);
    // Must reproduce the exact bits, including the sign of a zero and the bits of a NaN that
    // passes through.
    T (*model)
    (T x);
    // Set to false for a kernel whose answer for a NaN depends on where the NaN stands, which a
    // model of one element cannot express.
    bool nanInputs = true;
};

// Comparing with == would reject a NaN that was passed through correctly and would accept −0 in
// place of +0; comparing the bytes gets both right.
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

/** Every case at every length 1…40 and destination offset 0…7 (source offset 3 − dst), out of
    place and with the source as destination: each element equals the model bit for bit and
    nothing outside the n elements changes. */
template <typename T>
void checkCases (const K& kernels, const std::vector<ThresholdCase<T>>& cases, const std::vector<T>& pool)
{
    // The fixed seed repeats the same inputs on every run. The generator is shared by the rows of
    // a table, so inserting a row changes the inputs of the rows after it.
    std::mt19937 random (29);
    // 77 is in neither pool and is no level or replacement value, so a stray result written
    // outside the window cannot pass for the sentinel.
    const T sentinel = T (77);
    for (const auto& c : cases)
        for (int offset = 0; offset < 8; ++offset)
            for (int n = 1; n <= 40; ++n)
            {
                // The source offset is at most 7, so n + 8 elements hold the window at every
                // offset.
                std::vector<T> src (std::size_t (n + 8));
                // Draws again while a NaN comes up in a row that excludes them. For integers s !=
                // s is false, so the first draw stands.
                for (auto& s : src)
                    do
                        s = pool[random() % pool.size()];
                    while (! c.nanInputs && s != s);
                // Source and destination start at different positions in their arrays: destination
                // 0 reads from 3, 4 from 7, 5 from 0 and 7 from 2. A kernel that aligns one of the
                // two therefore cannot count on the other being aligned as well.
                const int srcOffset = (offset + 3) % 8;
                for (const bool sameArray : { false, true })
                {
                    // At the largest offset, 7, five sentinels still follow the window, and at
                    // offset 0 there are twelve, so writes just past the end show up. From offset
                    // 1 on, the elements before the window are watched too.
                    std::vector<T> dst (std::size_t (n + 12), sentinel);
                    std::copy_n (src.begin() + srcOffset, n, dst.begin() + offset);
                    // In the second pass source and destination are the same address, which the
                    // out-of-place kernels must accept.
                    const T* from = sameArray ? dst.data() + offset : src.data() + srcOffset;
                    c.run (kernels, from, dst.data() + offset, n);
                    for (int i = 0; i < int (dst.size()); ++i)
                    {
                        const bool inside = i >= offset && i < offset + n;
                        // The model reads src and not the array the kernel was given, because a
                        // run in place has already overwritten its input. Element i = offset
                        // corresponds to src[srcOffset].
                        const T expected = inside ? c.model (src[std::size_t (srcOffset + i - offset)]) : sentinel;
                        ASSERT_TRUE (sameBits (dst[std::size_t (i)], expected))
                            << c.name << " offset " << offset << " n " << n << " element " << i << (sameArray ? " in place" : "");
                    }
                }
            }
}

constexpr float nanF = std::numeric_limits<float>::quiet_NaN(), infF = std::numeric_limits<float>::infinity();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN(), infD = std::numeric_limits<double>::infinity();

/** Levels and values of the real cases. */
template <typename T>
struct Real
{
    // The real kernels take levels and values by address, so the runners point at these members. A
    // replacement lies beyond its level on the side being replaced, such as −1 below 0.5 and 9
    // above it, so replacing cannot be mistaken for clipping to the level.
    static constexpr T level = T (0.5), value = T (-1), high = T (9);
    static constexpr T levelLt = T (-1), valueLt = T (-7), levelGt = T (2), valueGt = T (7);
    static constexpr T absLevel = T (1.5);

    // A magnitude below 1.5 is raised to 1.5 and keeps its sign: 0.5 gives 1.5, −0 gives −1.5 and
    // −2 stays. A NaN counts as too small and yields the level with the NaN's own sign.
    static T ltAbs (T x) { return std::copysign (std::isnan (x) || std::fabs (x) < absLevel ? absLevel : std::fabs (x), x); }
    // Here a NaN gives the positive level whatever its sign, unlike ltAbs. It needs its own branch
    // because the comparisons inside clamp are false for a NaN and would let it through.
    static T gtAbs (T x) { return std::isnan (x) ? absLevel : std::clamp (x, T (-absLevel), absLevel); }
    // The negated comparison is deliberate: levelLt <= x is false for a NaN, so a NaN takes
    // valueLt. Writing x < levelLt would pass the NaN on. An element equal to either level stays
    // as it is.
    static T bothSides (T x) { return ! (levelLt <= x) ? valueLt : levelGt < x ? valueGt
                                                                               : x; }
    // The comparison is false for a NaN, so the level is returned; swapping the operands and the
    // branches would return the NaN instead. The same holds for lower.
    static T upper (T x) { return x < level ? x : level; }
    static T lower (T x) { return x > level ? x : level; }

    static std::vector<T> pool()
    {
        // Holds each level along with a neighbouring float on one or both sides, which tells a
        // strict comparison from a non-strict one. NaNs, zeros and infinities come with both signs
        // because several rules depend on the sign bit.
        return { T (nanF), -T (nanF), T (0), -T (0), T (infF), -T (infF), level, std::nextafter (level, T (1)), std::nextafter (level, T (0)),
                 -level, value, T (1), T (2), T (2.5), T (-1.5), T (1.5), std::nextafter (absLevel, T (0)), T (1e30), T (-1e-30),
                 std::numeric_limits<T>::denorm_min(), levelLt, levelGt, std::nextafter (levelGt, T (3)) };
    }
};

template <typename T>
struct Int
{
    static constexpr int level = 5, value = -100, levelLt = -10, valueLt = -100, levelGt = 10, valueGt = 100;

    // Compares with −level instead of taking the absolute value, since the lowest value of T has
    // no positive counterpart. That value is below −5 and stays. Zero counts as positive: 0 gives
    // 5 and −4 gives −5.
    static T ltAbs (T x) { return x >= level || x <= -level ? x : x >= 0 ? T (level)
                                                                         : T (-level); }
    static T gtAbs (T x) { return std::clamp (x, T (-level), T (level)); }
    // Both comparisons are strict: −10 and 10 stay, −11 becomes −100 and 11 becomes 100.
    static T bothSides (T x) { return x < levelLt ? T (valueLt) : x > levelGt ? T (valueGt)
                                                                              : x; }

    static std::vector<T> pool()
    {
        // Surrounds ±5 and ±10 with their neighbours, and adds the extremes of T, where a negation
        // or an absolute value would overflow.
        return { std::numeric_limits<T>::min(), T (std::numeric_limits<T>::min() + 1), std::numeric_limits<T>::max(), -100, -11, -10, -9,
                 -6, -5, -4, -1, 0, 1, 4, 5, 6, 9, 10, 11 };
    }
};

TEST_P (ThresholdMembersAt, RealMembersFollowTheirComparisonsAtEveryLengthAndOffset)
{
    using F = Real<float>;
    using D = Real<double>;
    // Not const, because rows for entries that are null in the AVX set are appended further down.
    std::vector<ThresholdCase<float>> floats {
        { "LtValGtValF32",
          [] (const K& k, const float* s, float* d, int n) { k.thresholdLtValGtValF32 (s, d, n, &F::levelLt, &F::valueLt, &F::levelGt, &F::valueGt); },
          F::bothSides },
        { "LtValGtValF32InPlace",
          [] (const K& k, const float*, float* d, int n) { k.thresholdLtValGtValF32InPlace (d, n, &F::levelLt, &F::valueLt, &F::levelGt, &F::valueGt); },
          F::bothSides },
        { "LtAbsF32", [] (const K& k, const float* s, float* d, int n) { k.thresholdLtAbsF32 (s, d, n, &F::absLevel); }, F::ltAbs },
    };
    // The two replacement rules differ on a NaN: the less-than models turn it into the value, the
    // greater-than models leave it alone. The "F64 dir" rows exclude NaNs, because that kernel's
    // result for one depends on its place in the array, as the edge rows show.
    std::vector<ThresholdCase<double>> doubles {
        { "LtValF64", [] (const K& k, const double* s, double* d, int n) { k.thresholdLtValF64 (s, d, n, &D::level, &D::value); },
          [] (double x) { return D::level <= x ? x : D::value; } },
        { "GtValF64", [] (const K& k, const double* s, double* d, int n) { k.thresholdGtValF64 (s, d, n, &D::level, &D::high); },
          [] (double x) { return D::level < x ? D::high : x; } },
        { "LtValF64InPlace", [] (const K& k, const double*, double* d, int n) { k.thresholdLtValF64InPlace (d, n, &D::level, &D::value); },
          [] (double x) { return D::level <= x ? x : D::value; } },
        { "GtValF64InPlace", [] (const K& k, const double*, double* d, int n) { k.thresholdGtValF64InPlace (d, n, &D::level, &D::high); },
          [] (double x) { return D::level < x ? D::high : x; } },
        { "LtValGtValF64",
          [] (const K& k, const double* s, double* d, int n) { k.thresholdLtValGtValF64 (s, d, n, &D::levelLt, &D::valueLt, &D::levelGt, &D::valueGt); },
          D::bothSides },
        { "LtValGtValF64InPlace",
          [] (const K& k, const double*, double* d, int n) { k.thresholdLtValGtValF64InPlace (d, n, &D::levelLt, &D::valueLt, &D::levelGt, &D::valueGt); },
          D::bothSides },
        { "F64InPlace dir 2 (from above)", [] (const K& k, const double*, double* d, int n) { k.thresholdF64InPlace (&D::level, d, n, 2); },
          D::upper },
        { "F64InPlace dir 0 (from below)", [] (const K& k, const double*, double* d, int n) { k.thresholdF64InPlace (&D::level, d, n, 0); },
          D::lower },
        { "F64 dir 1", [] (const K& k, const double* s, double* d, int n) { k.thresholdF64 (&D::level, s, d, n, 1); }, D::upper, false },
        { "F64 dir 0", [] (const K& k, const double* s, double* d, int n) { k.thresholdF64 (&D::level, s, d, n, 0); }, D::lower, false },
        { "LtAbsF64", [] (const K& k, const double* s, double* d, int n) { k.thresholdLtAbsF64 (s, d, n, &D::absLevel); }, D::ltAbs },
    };
    // The AVX set has null pointers for these entries, and a row for one would call through null.
    // The other branch pins the nulls, so an entry added to that set makes the test fail until its
    // row is enabled.
    if (! isAvx())
    {
        // Direction codes differ between members: here 1 clips from above and 2 from below, while
        // the in-place double kernel clips from above with 2.
        floats.push_back ({ "F32InPlace dir 1 (from above)",
                            [] (const K& k, const float*, float* d, int n) { k.thresholdF32InPlace (&F::level, d, n, 1); }, F::upper });
        floats.push_back ({ "F32InPlace dir 2 (from below)",
                            [] (const K& k, const float*, float* d, int n) { k.thresholdF32InPlace (&F::level, d, n, 2); }, F::lower });
        // NaN inputs stay enabled for this kernel, so a NaN must become the level at every
        // position, in contrast to the double version.
        floats.push_back ({ "F32 dir 1", [] (const K& k, const float* s, float* d, int n) { k.thresholdF32 (&F::level, s, d, n, 1); }, F::upper });
        floats.push_back ({ "F32 dir 0", [] (const K& k, const float* s, float* d, int n) { k.thresholdF32 (&F::level, s, d, n, 0); }, F::lower });
        floats.push_back ({ "GtAbsF32", [] (const K& k, const float* s, float* d, int n) { k.thresholdGtAbsF32 (s, d, n, &F::absLevel); }, F::gtAbs });
        doubles.push_back ({ "GtAbsF64", [] (const K& k, const double* s, double* d, int n) { k.thresholdGtAbsF64 (s, d, n, &D::absLevel); }, D::gtAbs });
    }
    else
    {
        EXPECT_EQ (kernels().thresholdF32InPlace, nullptr);
        EXPECT_EQ (kernels().thresholdF32, nullptr);
        EXPECT_EQ (kernels().thresholdGtAbsF32, nullptr);
        EXPECT_EQ (kernels().thresholdGtAbsF64, nullptr);
    }
    // A failed assertion inside checkCases leaves only that helper, so the double rows still run
    // after a failure among the floats.
    checkCases (kernels(), floats, F::pool());
    checkCases (kernels(), doubles, D::pool());
}

TEST_P (ThresholdMembersAt, IntegerMembersFollowTheirComparisonsAtEveryLengthAndOffset)
{
    using S = Int<I16>;
    using L = Int<I32>;
    // Integer kernels take their levels and values by value, not by address. The less-than and
    // greater-than rows share the replacement −100, so in the second a large element becomes a
    // small one: 6 gives −100, which a clip to the level could not produce.
    const std::vector<ThresholdCase<I16>> shorts {
        { "LtValI16", [] (const K& k, const I16* s, I16* d, int n) { k.thresholdLtValI16 (s, d, n, S::level, S::value); },
          [] (I16 x) { return x < S::level ? I16 (S::value) : x; } },
        { "GtValI16", [] (const K& k, const I16* s, I16* d, int n) { k.thresholdGtValI16 (s, d, n, S::level, S::value); },
          [] (I16 x) { return x > S::level ? I16 (S::value) : x; } },
        { "LtValGtValI16",
          [] (const K& k, const I16* s, I16* d, int n) { k.thresholdLtValGtValI16 (s, d, n, S::levelLt, S::valueLt, S::levelGt, S::valueGt); },
          S::bothSides },
        { "LtValGtValI16InPlace",
          [] (const K& k, const I16*, I16* d, int n) { k.thresholdLtValGtValI16InPlace (d, n, S::levelLt, S::valueLt, S::levelGt, S::valueGt); },
          S::bothSides },
        { "I16 dir 3 (min)", [] (const K& k, const I16* s, I16* d, int n) { k.thresholdI16 (S::level, s, d, n, 3); },
          [] (I16 x) { return std::min (x, I16 (S::level)); } },
        { "I16 dir 0 (max)", [] (const K& k, const I16* s, I16* d, int n) { k.thresholdI16 (S::level, s, d, n, 0); },
          [] (I16 x) { return std::max (x, I16 (S::level)); } },
        { "LtAbsI16", [] (const K& k, const I16* s, I16* d, int n) { k.thresholdLtAbsI16 (s, d, n, S::level); }, S::ltAbs },
        { "GtAbsI16", [] (const K& k, const I16* s, I16* d, int n) { k.thresholdGtAbsI16 (s, d, n, S::level); }, S::gtAbs },
    };
    // Where no separate value is passed, the level itself is the replacement: less-than then
    // amounts to a maximum with 5 and greater-than to a minimum with 5.
    const std::vector<ThresholdCase<I32>> ints {
        { "LtValGtValI32",
          [] (const K& k, const I32* s, I32* d, int n) { k.thresholdLtValGtValI32 (s, d, n, L::levelLt, L::valueLt, L::levelGt, L::valueGt); },
          L::bothSides },
        { "LtValGtValI32InPlace",
          [] (const K& k, const I32*, I32* d, int n) { k.thresholdLtValGtValI32InPlace (d, n, L::levelLt, L::valueLt, L::levelGt, L::valueGt); },
          L::bothSides },
        { "LtI32", [] (const K& k, const I32* s, I32* d, int n) { k.thresholdLtI32 (s, d, n, L::level); },
          [] (I32 x) { return std::max (x, I32 (L::level)); } },
        { "LtI32InPlace", [] (const K& k, const I32*, I32* d, int n) { k.thresholdLtI32InPlace (d, n, L::level); },
          [] (I32 x) { return std::max (x, I32 (L::level)); } },
        { "GtI32", [] (const K& k, const I32* s, I32* d, int n) { k.thresholdGtI32 (s, d, n, L::level); },
          [] (I32 x) { return std::min (x, I32 (L::level)); } },
        { "GtI32InPlace", [] (const K& k, const I32*, I32* d, int n) { k.thresholdGtI32InPlace (d, n, L::level); },
          [] (I32 x) { return std::min (x, I32 (L::level)); } },
        { "LtAbsI32", [] (const K& k, const I32* s, I32* d, int n) { k.thresholdLtAbsI32 (s, d, n, L::level); }, L::ltAbs },
        { "GtAbsI32", [] (const K& k, const I32* s, I32* d, int n) { k.thresholdGtAbsI32 (s, d, n, L::level); }, L::gtAbs },
    };
    checkCases (kernels(), shorts, S::pool());
    checkCases (kernels(), ints, L::pool());
}

TEST_P (ThresholdMembersAt, EdgeRows)
{
    // Magnitude threshold of 16-bit integers at level 5; the most negative value stays.
    const I16 shorts[] = { 0, 4, -4, 5, -5, -32768 };
    I16 raised[6];
    kernels().thresholdLtAbsI16 (shorts, raised, 6, 5);
    EXPECT_EQ (std::vector<I16> (raised, raised + 6), (std::vector<I16> { 5, 5, -5, 5, -5, -32768 }));

    // Both sides of 32-bit integers at −10 and 10.
    const I32 ints[] = { -11, -10, 10, 11 };
    I32 replaced[4];
    kernels().thresholdLtValGtValI32 (ints, replaced, 4, -10, -100, 10, 100);
    EXPECT_EQ (std::vector<I32> (replaced, replaced + 4), (std::vector<I32> { -100, -10, 10, 100 }));

    // Crossed levels: an element below levelLt and above levelGt at once gets the OR of the values.
    const float crossedLt = 5.0f, crossedGt = 1.0f, valueLt = 2.0f, valueGt = 0.5f;
    // 3 is below 5 and above 1, so both conditions hold. The bits of 2.0, 0x40000000, joined with
    // those of 0.5, 0x3F000000, give 0x7F000000, which is neither value.
    const float between = 3.0f;
    float both;
    kernels().thresholdLtValGtValF32 (&between, &both, 1, &crossedLt, &valueLt, &crossedGt, &valueGt);
    EXPECT_EQ (vendril::test::bitsOf (both), vendril::test::bitsOf (valueLt) | vendril::test::bitsOf (valueGt));
    I16 crossedShort = 3;
    // The same rule for integers: 3 is below 5 and above 1, and since the two values share no
    // bits, 0x0F00 and 0x00F0 combine to 0x0FF0.
    kernels().thresholdLtValGtValI16InPlace (&crossedShort, 1, 5, 0x0F00, 1, 0x00F0);
    EXPECT_EQ (crossedShort, 0x0FF0);

    // The out-of-place double clip: a NaN left alone after the pairs stays a NaN; in a pair it
    // becomes the level. Both on a 16-byte aligned destination.
    alignas (16) const double src[3] = { nanD, 1.0, nanD };
    alignas (16) double dst[3];
    const double level = 0.5;
    // Direction 1 clips from above. The first two elements form a pair, so the NaN and the 1.0
    // both become 0.5; the third has no partner and keeps its NaN. A change in how elements are
    // grouped would alter this result.
    kernels().thresholdF64 (&level, src, dst, 3, 1);
    EXPECT_EQ (dst[0], 0.5);
    EXPECT_EQ (dst[1], 0.5);
    EXPECT_TRUE (std::isnan (dst[2]));

    // Magnitude threshold of floats: zeros and a NaN take the level with their sign bit.
    const float signs[] = { 0.0f, -0.0f, -nanF, 0.25f, -3.0f, infF };
    float lifted[6];
    const float absLevel = 1.0f;
    kernels().thresholdLtAbsF32 (signs, lifted, 6, &absLevel);
    const float expected[] = { 1.0f, -1.0f, -1.0f, 1.0f, -3.0f, infF };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (vendril::test::bitsOf (lifted[i]), vendril::test::bitsOf (expected[i])) << "element " << i;
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (ThresholdMembersAt);
} // namespace
