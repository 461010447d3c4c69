/*
 * Tests the building blocks of the recursive real FFT one by one, at each kernel level the
 * processor can run: the bit reversal, the leaf transform, the radix-4 and radix-8 tile passes and
 * the 4096-value tile permutation. The expected values come from index arithmetic, from the
 * iterative transform or from a direct DFT in double. Tile passes work on the blocked split
 * layout, whose block width differs by level, so the helpers convert to it before a pass and back
 * to interleaved pairs afterwards, and only interleaved values are compared.
 */
#include "tests/dsp/vector/support/FloatComparison.h"
#include "tests/dsp/vector/support/RealFftLevels.h"

#include <complex>
#include <cstring>

namespace
{
using vendril::test::RealFftLevel;
using vendril::test::RealFftRecord;
using vendril::test::runs;

// Moves bit b of the index to bit bits - 1 - b, so 6 = 110 becomes 3 = 011 with three bits. Bits
// of the index at or above `bits` are dropped.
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
        // The largest index used is 2^20 - 1, which a float holds exactly, so the tests may
        // compare these values with ==. The negated imaginary part shows a swap of the two halves
        // of a pair.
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
        for (int m = 3; m <= 20; ++m)
        {
            SCOPED_TRACE (::testing::Message() << level.name << " m " << m);
            const std::size_t count = std::size_t (1) << m;
            const std::vector<float> x = numbered (count);
            std::vector<float> copy (x.size()), inPlace = x;
            level.kernels->bitReverse (x.data(), copy.data(), count);
            level.kernels->bitReverse (inPlace.data(), inPlace.data(), count);
            // The kernel must accept the same pointer as source and destination and give the
            // result of the copying form.
            ASSERT_EQ (copy, inPlace);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ (copy[2 * i], float (reversed (std::uint32_t (i), m))) << "value " << i;
            // Reversing the bits of an index twice gives the index back, so a second run has to
            // restore the input.
            level.kernels->bitReverse (inPlace.data(), inPlace.data(), count);
            ASSERT_EQ (inPlace, x) << "twice is the identity";
        }
    }
}

/** The place of the real part of value p in the blocked split layout of block width `block`. */
std::size_t blockedIndex (std::size_t p, int block)
{
    // Each block of values takes 2 * block floats, the real parts first and the imaginary parts
    // after them. With block 4, value 6 lies in the second block at place 2: its real part is at 2
    // * 4 + 2 = 10 and its imaginary part at 14.
    return 2 * (p - p % std::size_t (block)) + p % std::size_t (block);
}

// The number of complex values must be a multiple of `block`: a part-filled last block would place
// its imaginary parts past the end of the output.
std::vector<float> blockedFrom (const std::vector<float>& interleaved, int block)
{
    std::vector<float> out (interleaved.size());
    for (std::size_t p = 0; p < interleaved.size() / 2; ++p)
    {
        out[blockedIndex (p, block)] = interleaved[2 * p];
        out[blockedIndex (p, block) + std::size_t (block)] = interleaved[2 * p + 1];
    }
    return out;
}

/** Interleaved pairs from the blocked split layout of block width `block`. */
std::vector<float> interleavedFrom (const float* blocked, std::size_t count, int block)
{
    std::vector<float> out (2 * count);
    for (std::size_t p = 0; p < count; ++p)
    {
        out[2 * p] = blocked[blockedIndex (p, block)];
        out[2 * p + 1] = blocked[blockedIndex (p, block) + std::size_t (block)];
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
        // The leaf runs up to the last order that has iterative tables, which can lie above the
        // last order the iterative transform itself serves.
        for (int k = level.firstIterativeOrder(); k <= level.kernels->shape.iterativeTablesLastOrder; ++k)
            for (bool inverse : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << level.name << " order " << k << (inverse ? " inverse" : " forward"));
                RealFftRecord record (level, k);
                // A real transform of order k works on 2^(k-1) complex values, so the leaf and the
                // iterative transform both get that count while the record is built for order k.
                const std::uint64_t count = std::uint64_t (1) << (k - 1);
                auto* const work = reinterpret_cast<float*> (record.work());
                const std::vector<float> x = vendril::test::randomFloats (900u + std::uint32_t (k), 2 * count, -1.0f, 1.0f);
                std::vector<float> expected (x.size());
                if (k <= level.lastIterativeOrder())
                    (inverse ? level.kernels->complexInverse : level.kernels->complexForward) (x.data(), expected.data(), count,
                                                                                               record.spec->passTwiddles, record.spec->bitRevTable, work);
                auto leaf = inverse ? level.kernels->leafInverse : level.kernels->leafForward;

                std::vector<float> interleaved (x.size()), blocked (x.size()), shifted (x.size() + 1);
                level.kernels->bitReverse (x.data(), interleaved.data(), count);
                // The leaf overwrites its input, so both further copies of the bit-reversed values
                // have to be taken before the first leaf call.
                blocked = interleaved;
                // One float of shift puts the block 4 bytes off the alignment of the vector's
                // storage, while each complex value stays contiguous.
                std::copy (interleaved.begin(), interleaved.end(), shifted.begin() + 1);
                // The input is interleaved in both forms. The last argument picks the output: 1
                // leaves interleaved pairs, 0 leaves the blocked split layout that the tile passes
                // take.
                leaf (interleaved.data(), count, record.spec->passTwiddles, work, 1);
                leaf (blocked.data(), count, record.spec->passTwiddles, work, 0);
                leaf (shifted.data() + 1, count, record.spec->passTwiddles, work, 1);
                // Above the iterative range (the SSE3 real order 17) only the forms are compared.
                if (k <= level.lastIterativeOrder())
                {
                    // Comparing bytes also tells 0 from -0, which == on floats would let through.
                    EXPECT_EQ (0, std::memcmp (interleaved.data(), expected.data(), x.size() * sizeof (float)));
                }
                EXPECT_EQ (interleavedFrom (blocked.data(), count, block), interleaved) << "form 0";
                EXPECT_EQ (std::vector<float> (shifted.begin() + 1, shifted.end()), interleaved) << "misaligned";
            }
    }
}

//==============================================================================
using ComplexD = std::complex<double>;

/** A pass table of `blocks` vectors of `lanes` positions, `factors` factors each, every factor
    the value `factorOf (position, slot)`. */
template <typename Factor>
std::vector<float> passTable (int lanes, int blocks, int factors, Factor factorOf)
{
    std::vector<float> table;
    // For each vector of positions the table holds its factors in slot order, each as `lanes` real
    // parts followed by `lanes` imaginary parts. The whole is 2 * lanes * factors * blocks floats;
    // with 4 lanes, 2 blocks and 3 factors that is 48.
    for (int b = 0; b < blocks; ++b)
        for (int slot = 1; slot <= factors; ++slot)
        {
            for (int lane = 0; lane < lanes; ++lane)
                table.push_back (float (factorOf (b * lanes + lane, slot).real()));
            for (int lane = 0; lane < lanes; ++lane)
                table.push_back (float (factorOf (b * lanes + lane, slot).imag()));
        }
    return table;
}

// Index reversal within one radix: three bits for 8, so 1 becomes 4, and two bits for 4, so 1
// becomes 2. Any other radix would be treated as 4.
int bitReversal (int j, int radix)
{
    return int (reversed (std::uint32_t (j), radix == 8 ? 3 : 2));
}

/** With every factor 1, a pass of radix R over one group turns each lane's R values, placed in
    bit-reversed order, into their R-point DFT (e^(∓2πi·jk/R)) in natural order, both ways. */
TEST (RealFftTilePasses, WithUnitFactorsAreTheDftOfTheirRadix)
{
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        if (! runs (level))
            continue;
        const int lanes = level.kernels->shape.group;
        for (int radix : { 4, 8 })
            for (bool inverse : { false, true })
            {
                SCOPED_TRACE (::testing::Message() << level.name << " radix " << radix << (inverse ? " inverse" : " forward"));
                // Two vectors per leg make the pass step through its table at least once, so a
                // wrong advance would show.
                const std::int64_t span = 2 * lanes;
                const std::vector<float> x = vendril::test::randomFloats (31u + std::uint32_t (radix), std::size_t (2 * radix * span), -1.0f, 1.0f);
                // Two groups for radix 4, so the general pass runs; the one-group form has no unit table.
                const int groups = radix == 4 ? 2 : 1;
                std::vector<float> input (x.size() * std::size_t (groups));
                for (int g = 0; g < groups; ++g)
                    std::copy (x.begin(), x.end(), input.begin() + std::ptrdiff_t (g) * std::ptrdiff_t (x.size()));
                std::vector<float> data = blockedFrom (input, lanes);
                const auto unit = [] (int, int) { return ComplexD (1.0, 0.0); };
                const std::vector<float> table = passTable (lanes, int (span) / lanes, radix - 1, unit);
                const auto* const kernels = level.kernels;
                const auto pass = radix == 8 ? (inverse ? kernels->tileRadix8Inverse : kernels->tileRadix8Forward)
                                             : (inverse ? kernels->tileRadix4Inverse : kernels->tileRadix4Forward);
                // A pass returns the position just behind the factors it has read, so the returned
                // pointer proves that it consumed exactly the whole table.
                EXPECT_EQ (pass (data.data(), span, groups, table.data()), table.data() + table.size());
                const std::vector<float> result = interleavedFrom (data.data(), data.size() / 2, lanes);
                for (int g = 0; g < groups; ++g)
                    for (std::int64_t k = 0; k < span; ++k)
                        for (int p = 0; p < radix; ++p)
                        {
                            ComplexD expected = 0.0;
                            for (int j = 0; j < radix; ++j)
                            {
                                // Leg j of the input starts at j * span and holds the sample whose
                                // time index is the bit reversal of j. For radix 4, leg 1
                                // therefore carries time index 2.
                                const std::size_t at = std::size_t (j * span + k);
                                const ComplexD v (x[2 * at], x[2 * at + 1]);
                                expected += v * std::polar (1.0, (inverse ? 2.0 : -2.0) * 3.14159265358979323846 * bitReversal (j, radix) * p / radix);
                            }
                            // Output p of the DFT is in natural order at p * span. The groups are
                            // copies of the same input, so each is compared with the same expected
                            // values.
                            const std::size_t at = std::size_t (g * radix * span + p * span + k);
                            ASSERT_NEAR (result[2 * at], expected.real(), 1e-6) << "value " << at;
                            ASSERT_NEAR (result[2 * at + 1], expected.imag(), 1e-6) << "value " << at;
                        }
            }
    }
}

/** The last radix-4 pass, which reads two factors for half its span, equals the general pass given
    the derived factors and their product; every pass gives the same bits at every level. */
TEST (RealFftTilePasses, OneGroupDerivesItsFactorsAndEveryLevelAgrees)
{
    // Half the span, 16 positions, must still be a whole number of vectors, because the short
    // table is built from span / 2 / lanes blocks.
    const std::int64_t span = 32;
    const std::vector<float> x = vendril::test::randomFloats (41u, std::size_t (2 * 4 * span), -1.0f, 1.0f);
    const auto stored = [] (int position, int slot) { return std::polar (1.0, -0.01 * (position + 1) * slot); };
    // The derived factors are computed with this float constant, not in double, so that they round
    // as in the pass.
    const float c = 0.70710677f;
    // The factors of the second half as the pass derives them, in single precision.
    const auto derived = [&] (int position, int slot) {
        const bool second = position >= span / 2;
        const auto t = [&] (int s) {
            const ComplexD v = stored (second ? position - int (span) / 2 : position, s);
            return std::complex<float> (float (v.real()), float (v.imag()));
        };
        std::complex<float> t1 = t (1), t2 = t (2);
        if (second)
        {
            // The second half lies an eighth of a turn further on: (a + bi) times c(1 - i) is c(a
            // + b) + c(b - a)i.
            t1 = { c * (t1.real() + t1.imag()), c * (t1.imag() - t1.real()) };
            // The second factor turns twice as far, a quarter turn, so it is multiplied by -i: a +
            // bi becomes b - ai, which needs no rounding.
            t2 = { t2.imag(), -t2.real() };
        }
        const std::complex<float> factor = slot == 1 ? t1 : slot == 2 ? t2
                                                                      : t1 * t2;
        return ComplexD (factor.real(), factor.imag());
    };
    std::vector<float> reference;
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        if (! runs (level))
            continue;
        SCOPED_TRACE (level.name);
        const int lanes = level.kernels->shape.group;
        // The one-group form reads 2 factors for 16 positions, 64 floats, where the general pass
        // reads 3 factors for 32 positions, 192 floats.
        const std::vector<float> oneGroupTable = passTable (lanes, int (span / 2) / lanes, 2, stored);
        const std::vector<float> generalTable = passTable (lanes, int (span) / lanes, 3, derived);
        std::vector<float> oneGroup = blockedFrom (x, lanes), general = oneGroup;
        level.kernels->tileRadix4Forward (oneGroup.data(), span, 1, oneGroupTable.data());
        // Two copies make the general pass run with two groups; the first is compared.
        general.insert (general.end(), general.begin(), general.end());
        level.kernels->tileRadix4Forward (general.data(), span, 2, generalTable.data());
        const std::vector<float> fromOneGroup = interleavedFrom (oneGroup.data(), std::size_t (4 * span), lanes);
        const std::vector<float> fromGeneral = interleavedFrom (general.data(), std::size_t (4 * span), lanes);
        // The two forms may round differently, so they are compared within a tolerance; the
        // bit-for-bit rule below holds between levels, not between forms.
        for (std::size_t i = 0; i < fromOneGroup.size(); ++i)
            ASSERT_NEAR (fromOneGroup[i], fromGeneral[i], 1e-6) << "float " << i;

        std::vector<float> eight = blockedFrom (x, lanes);
        const std::vector<float> eightTable = passTable (lanes, int (span / 2) / lanes, 7, stored);
        // Radix 8 at half the span covers the same 128 values: 8 * 16 = 4 * 32.
        level.kernels->tileRadix8Inverse (eight.data(), span / 2, 1, eightTable.data());
        // Both results are joined in interleaved order, since the blocked layouts of levels with
        // different widths could not be compared byte by byte.
        std::vector<float> all = fromOneGroup;
        const std::vector<float> fromEight = interleavedFrom (eight.data(), std::size_t (4 * span), lanes);
        all.insert (all.end(), fromEight.begin(), fromEight.end());
        // The first level that the processor runs sets the reference, and the later ones have to
        // match it.
        if (reference.empty())
            reference = all;
        EXPECT_TRUE (std::memcmp (all.data(), reference.data(), all.size() * sizeof (float)) == 0) << "bit for bit";
    }
}

TEST (RealFftTilePermutation, IsTheTwelveBitReversalAtEveryAlignment)
{
    std::vector<std::int32_t> pairs (1024 + 8);
    // The pair list is built once and handed to each level, so it must not depend on a level's
    // vector width.
    rfftBuildBitRevPairs (12, pairs.data());
    for (const auto& level : vendril::test::everyRealFftLevel())
    {
        if (! runs (level))
            continue;
        // The offsets count floats from a 16-byte boundary: 0 is aligned, 2 is 8 bytes off, and 1
        // is 4 bytes off and so not even on a complex value's boundary.
        for (int offset : { 0, 2, 1 })
        {
            SCOPED_TRACE (::testing::Message() << level.name << " offset " << offset << " floats");
            std::vector<float> storage (2 * 4096 + 8, 0.0f);
            const std::vector<float> x = numbered (4096);
            const auto address = reinterpret_cast<std::uintptr_t> (storage.data());
            // Rounds the start up to a 16-byte boundary before adding the offset: an address 8
            // past a boundary moves on by 8 bytes, 2 floats. At most 3 floats of rounding and 2 of
            // offset fit in the 8 spare floats of the storage.
            float* const tile = storage.data() + (16 - address % 16) % 16 / sizeof (float) + offset;
            std::copy (x.begin(), x.end(), tile);
            level.kernels->bitReverseTile (tile, pairs.data());
            for (std::uint32_t i = 0; i < 4096; ++i)
                ASSERT_EQ (tile[2 * i], float (reversed (i, 12))) << "value " << i;
        }
    }
}
} // namespace
