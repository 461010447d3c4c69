/*
 * Tests two building blocks of the real FFT kernels, skipping levels the machine cannot run. The
 * first test checks the bit-reversal permutation against a plain bit loop. The second feeds
 * bit-reversed values to the leaf transform and requires the same bits as the iterative transform
 * gets from natural order, then compares the leaf's output forms with each other. The twiddles,
 * reversal table and work buffer for an order come from a RealFftRecord.
 */
#include "tests/dsp/vector/FloatComparison.h"
#include "tests/dsp/vector/RealFftLevels.h"

#include <cstring>

namespace
{
using vendril::test::RealFftLevel;
using vendril::test::RealFftRecord;

bool runs (const RealFftLevel& level)
{
    return kernelSetSupported (*level.set);
}

// Moves bit b to position bits - 1 - b: with 3 bits, 6 (110) becomes 3 (011) and 1 becomes 4.
std::uint32_t reversed (std::uint32_t i, int bits)
{
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((i >> b) & 1u) << (bits - 1 - b);
    return r;
}

/** Complex values numbered by their index, so a permutation shows in the values. */
std::vector<float> numbered (std::size_t count)
{
    std::vector<float> x (2 * count);
    for (std::size_t i = 0; i < count; ++i)
    {
        x[2 * i] = float (i);
        x[2 * i + 1] = -float (i);
    }
    return x;
}

TEST (RealFftBitReversal, IsTheReversalOfTheIndexBitsInPlaceAndByCopy)
{
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        if (! runs (level))
            continue;
        // Indices stay below 2^20, so a float holds each of them exactly and exact equality is a
        // fair test.
        for (int m = 3; m <= 20; ++m)
        {
            SCOPED_TRACE (::testing::Message() << level.name << " m " << m);
            const std::size_t count = std::size_t (1) << m;
            const std::vector<float> x = numbered (count);
            std::vector<float> copy (x.size()), inPlace = x;
            level.kernels->bitReverse (x.data(), copy.data(), count);
            level.kernels->bitReverse (inPlace.data(), inPlace.data(), count);
            ASSERT_EQ (copy, inPlace);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ (copy[2 * i], float (reversed (std::uint32_t (i), m))) << "value " << i;
            level.kernels->bitReverse (inPlace.data(), inPlace.data(), count);
            ASSERT_EQ (inPlace, x) << "twice is the identity";
        }
    }
}

/** Interleaved pairs from the blocked split layout of block width `block`. */
std::vector<float> interleavedFrom (const float* blocked, std::size_t count, int block)
{
    std::vector<float> out (2 * count);
    for (std::size_t p = 0; p < count; ++p)
    {
        // The layout stores a block of real parts, then a block of imaginary parts. With block 4
        // and p = 6 the base is 2 * 4 + 2 = 10, so the real part is at 10 and the imaginary part
        // at 14.
        const std::size_t base = 2 * (p - p % std::size_t (block)) + p % std::size_t (block);
        out[2 * p] = blocked[base];
        out[2 * p + 1] = blocked[base + std::size_t (block)];
    }
    return out;
}

/** The leaf transform of bit-reversed values against the iterative transform of the same values in
    natural order, at every order both run with one table: bit for bit in both forms, also in a
    block off every vector boundary. */
TEST (RealFftLeaf, OfBitReversedValuesEqualsTheIterativeTransformBitForBit)
{
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        if (! runs (level))
            continue;
        const int block = level.kernels->shape.group;
        for (int k = level.firstIterativeOrder(); k <= level.kernels->shape.iterativeTablesLastOrder; ++k)
            for (bool inverse : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << level.name << " order " << k << (inverse ? " inverse" : " forward"));
                RealFftRecord record (level, k);
                // A real transform of order k works on half as many complex values: order 5 gives
                // 16 pairs, or 32 floats.
                const std::uint64_t count = std::uint64_t (1) << (k - 1);
                auto* const work = reinterpret_cast<float*> (record.work());
                const std::vector<float> x = vendril::test::randomFloats (900u + std::uint32_t (k), 2 * count, -1.0f, 1.0f);
                std::vector<float> expected (x.size());
                if (k <= level.lastIterativeOrder())
                    (inverse ? level.kernels->complexInverse : level.kernels->complexForward) (x.data(), expected.data(), count,
                                                                                               record.spec->passTwiddles, record.spec->bitRevTable, work);
                auto leaf = inverse ? level.kernels->leafInverse : level.kernels->leafForward;

                std::vector<float> interleaved (x.size()), blocked (x.size()), shifted (x.size() + 1);
                // The leaf works in place and expects its input already permuted, unlike the
                // iterative call above, which takes x in natural order and is handed bitRevTable.
                level.kernels->bitReverse (x.data(), interleaved.data(), count);
                blocked = interleaved;
                std::copy (interleaved.begin(), interleaved.end(), shifted.begin() + 1);
                // The last argument picks the output form: 1 leaves interleaved pairs, 0 the
                // blocked layout that interleavedFrom undoes.
                leaf (interleaved.data(), count, record.spec->passTwiddles, work, 1);
                leaf (blocked.data(), count, record.spec->passTwiddles, work, 0);
                leaf (shifted.data() + 1, count, record.spec->passTwiddles, work, 1);
                // Above the iterative range (the SSE3 real order 17) only the forms are compared.
                if (k <= level.lastIterativeOrder())
                {
                    // memcmp is stricter than comparing floats, since it tells -0 from +0.
                    EXPECT_EQ (0, std::memcmp (interleaved.data(), expected.data(), x.size() * sizeof (float)));
                }
                EXPECT_EQ (interleavedFrom (blocked.data(), count, block), interleaved) << "form 0";
                EXPECT_EQ (std::vector<float> (shifted.begin() + 1, shifted.end()), interleaved) << "misaligned";
            }
    }
}
} // namespace
