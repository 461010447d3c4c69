#include "dsp/kernels/DspStatus.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using vendril::test::bitsOf;
using vendril::test::GuardedBlock;

constexpr std::uint32_t seed = 1914;

enum class Spread
{
    signedMagnitudes, // ±2^(−60…60), one special value in 23
    moderate, // −100…100, one special value in 61: the exponential computes most blocks whole
    positive, // 2^(−130…130), one special value in 61: the logarithm computes most blocks whole
};

/** Values of one spread with zeros, infinities, NaNs and subnormals among them. */
std::vector<float> valuesOf (Spread spread, int n)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> exponent (-60.0f, 60.0f), moderate (-100.0f, 100.0f), wide (-130.0f, 130.0f);
    std::vector<float> v (static_cast<size_t> (n));
    const float specials[] = { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-40f };
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (random() % (spread == Spread::signedMagnitudes ? 23 : 61) == 0)
            v[i] = specials[random() % 6];
        else if (spread == Spread::moderate)
            v[i] = moderate (random);
        else if (spread == Spread::positive)
            v[i] = std::exp2 (wide (random));
        else
            v[i] = (random() % 2 ? 1.0f : -1.0f) * std::exp2 (exponent (random));
    }
    return v;
}

/** One in-place use of an entry on a copy of the data: the floats it leaves behind. */
using Run = std::function<std::vector<float> (const KernelSet&, std::vector<float>)>;

struct Operation
{
    const char* name;
    Run run;
};

std::vector<float> inPlace (std::vector<float> v, int (*entry) (float*, int) noexcept)
{
    entry (v.data(), int (v.size()));
    return v;
}

const Operation operations[] = {
    { "exponential", [] (const KernelSet& s, std::vector<float> v) { return inPlace (std::move (v), s.exponential); } },
    { "logarithm", [] (const KernelSet& s, std::vector<float> v) { return inPlace (std::move (v), s.logarithm); } },
    { "magnitude",
      [] (const KernelSet& s, std::vector<float> v) {
          s.magnitude (v.data(), v.data(), int (v.size() / 2));
          return v;
      } },
    { "phase",
      [] (const KernelSet& s, std::vector<float> v) {
          s.phase (v.data(), v.data(), int (v.size() / 2));
          return v;
      } },
    { "multiplyPacked",
      [] (const KernelSet& s, std::vector<float> v) {
          const auto src = v;
          std::reverse (v.begin(), v.end());
          s.multiplyPacked (src.data(), v.data(), int (v.size()));
          return v;
      } },
    { "maxEvery",
      [] (const KernelSet& s, std::vector<float> v) {
          auto src = v;
          std::reverse (src.begin(), src.end());
          s.maxEvery (src.data(), v.data(), int (v.size()));
          return v;
      } },
};

// Where the results depend on no summation order, every set gives the bits of the SSE2 set.
class AnalysisSetsAgree : public vendril::test::AtEveryKernelSet
{
};

TEST_P (AnalysisSetsAgree, ElementwiseResultsAreTheSameBitsAsTheSse2Set)
{
    for (const auto spread : { Spread::signedMagnitudes, Spread::moderate, Spread::positive })
        for (const int n : { 1, 7, 61, 1001 })
        {
            const auto values = valuesOf (spread, n * 2);
            for (const auto& op : operations)
            {
                const auto expected = op.run (kernSse2::entryPoints, values);
                const auto actual = op.run (set(), values);
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ (bitsOf (expected[i]), bitsOf (actual[i])) << op.name << " " << int (spread) << " " << n << " " << i;
            }
        }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (AnalysisSetsAgree);
} // namespace
