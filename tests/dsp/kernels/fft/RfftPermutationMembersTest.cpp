/*
 * Checks the members of the Rfft kernel sets that move data without computing on it: bit-reversal
 * permutations, in place and copying, and transfers between a strided array and a packed scratch
 * tile. The permutation tests fill a buffer with elements that encode their own index, build the
 * table for that length, run the member and check that each place holds the element of the
 * reversed index. The table has to be built first and for the same power of two. In the tile test
 * the gather comes first, because the scatter reads the scratch it filled.
 */
#include "dsp/kernels/fft/RfftKernelSet.h"
#include "dsp/kernels/fft/RfftTables.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Sets are told apart by address, not by content, so the argument must be a reference to one of
// the entryPoints objects and not a copy. Whatever matches none of the first three gets the SSE2
// kernels.
const RfftKernelSet& rfftOf (const KernelSet& set)
{
    if (&set == &kernAvx::entryPoints)
        return kernAvx::rfftKernels;
    if (&set == &kernSse4::entryPoints)
        return kernSse4::rfftKernels;
    if (&set == &kernSse3::entryPoints)
        return kernSse3::rfftKernels;
    return kernSse2::rfftKernels;
}

class RfftPermutationMembersAt : public vendril::test::AtEveryKernelSet
{
protected:
    const RfftKernelSet& kernels() const { return rfftOf (set()); }
};

// Moves the lowest bit of value to the end of r, `bits` times; higher bits are ignored. With 3
// bits, 6 (110) passes through 0, 1 and 3 and gives 3 (011).
std::uint64_t reversed (std::uint64_t value, int bits)
{
    std::uint64_t r = 0;
    for (int i = 0; i < bits; ++i, value >>= 1)
        r = (r << 1) | (value & 1u);
    return r;
}

/** n elements of `bytes` bytes at a byte offset from an 8-byte boundary, element i made of the
    bytes of i·2654435761 and its index, so that every byte of an element names it. */
class TaggedElements
{
public:
    // The 16 spare bytes leave room for the start offset, so the last element still ends inside
    // the storage.
    TaggedElements (std::uint64_t n, int bytes, int offset) : storage (n * std::uint64_t (bytes) + 16), count (n), size (bytes), start (offset)
    {
        for (std::uint64_t i = 0; i < n; ++i)
            std::memcpy (element (i), expected (i).data(), std::size_t (bytes));
    }

    unsigned char* data() { return storage.data() + start; }
    unsigned char* element (std::uint64_t i) { return data() + i * std::uint64_t (size); }

    std::vector<unsigned char> expected (std::uint64_t i) const
    {
        std::vector<unsigned char> bytes (static_cast<std::size_t> (size));
        // An element takes the first `size` bytes of these 16, so size may not exceed 16. The
        // multiplier is odd, so even the low 32 bits of the product differ for all indices below
        // 2^32, and 4-byte elements stay distinguishable.
        const std::uint64_t tag[2] = { i * 2654435761u, ~i };
        std::memcpy (bytes.data(), tag, bytes.size());
        return bytes;
    }

    /** True when element i holds the original element source(i). */
    template <typename Source>
    bool holds (Source source, const char* what)
    {
        // The original is recomputed from its index, so no second buffer is needed. The first
        // mismatch ends the check, which keeps a wrong permutation from reporting thousands of
        // failures.
        for (std::uint64_t i = 0; i < count; ++i)
            if (std::memcmp (element (i), expected (source (i)).data(), std::size_t (size)) != 0)
            {
                ADD_FAILURE() << what << ": element " << i << " of " << count;
                return false;
            }
        return true;
    }

private:
    std::vector<unsigned char> storage;
    std::uint64_t count;
    int size, start;
};

TEST_P (RfftPermutationMembersAt, TablePermutationsReverseTheBitsOfEveryElementSize)
{
    const struct
    {
        int bytes;
        // Pointer to a data member that is itself a function pointer: k.*size.inPlace reads the
        // entry from the set under test, and the parentheses around it are needed before the call.
        void (*RfftKernelSet::*inPlace) (void*, std::uint64_t, const std::int32_t*) noexcept;
        void (*RfftKernelSet::*copy) (const void*, void*, std::uint64_t, const std::int32_t*) noexcept;
    } sizes[] = { { 4, &RfftKernelSet::bitReverseF32, &RfftKernelSet::bitReverseCopyF32 },
                  { 8, &RfftKernelSet::bitReverseF64, &RfftKernelSet::bitReverseCopyF64 },
                  { 16, &RfftKernelSet::bitReverseC64, &RfftKernelSet::bitReverseCopyC64 } };
    const auto& k = kernels();
    for (const auto& size : sizes)
        for (const int m : { 3, 4, 5, 6, 9, 12, 16, 17 })
        {
            const std::uint64_t n = std::uint64_t (1) << m;
            std::vector<std::int32_t> table ((n / 4) + 16);
            rfftBuildBitRevTable (m, table.data());
            // Reversing twice gives the index back, so the same function says where an element
            // goes and where it came from.
            const auto rev = [m] (std::uint64_t i) { return reversed (i, m); };
            for (const int offset : { 0, 4 })
            {
                TaggedElements data (n, size.bytes, offset);
                (k.*size.inPlace) (data.data(), n, table.data());
                ASSERT_TRUE (data.holds (rev, "in place")) << size.bytes << " bytes, m " << m << ", offset " << offset;
                // Source and destination get opposite offsets, 0 with 4 and 4 with 0, so they
                // never share an alignment.
                TaggedElements source (n, size.bytes, offset), copy (n, size.bytes, 4 - offset);
                (k.*size.copy) (source.data(), copy.data(), n, table.data());
                ASSERT_TRUE (copy.holds (rev, "copy")) << size.bytes << " bytes, m " << m << ", offset " << offset;
            }
        }
}

TEST_P (RfftPermutationMembersAt, PairTablePermutationsReverseTheBitsOfEveryElementSize)
{
    const auto& k = kernels();
    const struct
    {
        int bytes;
        void (*RfftKernelSet::*inPlace) (void*, std::int64_t, const std::int32_t*) noexcept;
        void (*RfftKernelSet::*copy) (const void*, void*, std::int64_t, const std::int32_t*) noexcept;
    } sizes[] = { { 4, &RfftKernelSet::bitReversePairs4, &RfftKernelSet::bitReversePairsCopy4 },
                  { 8, &RfftKernelSet::bitReversePairs8, &RfftKernelSet::bitReversePairsCopy8 },
                  { 16, &RfftKernelSet::bitReversePairs16, nullptr } };
    for (const auto& size : sizes)
        for (int q = 1; q <= 12; ++q)
        {
            const std::int64_t n = std::int64_t (1) << q;
            std::vector<std::int32_t> pairs (std::size_t (n / 4 + 16), -1);
            rfftBuildBitRevPairs (q, pairs.data());
            // Below four elements nothing moves (no table is written for q = 1).
            const auto rev = [q] (std::uint64_t i) { return q < 2 ? i : reversed (i, q); };
            for (const int offset : { 0, 4 })
            {
                TaggedElements data (std::uint64_t (n), size.bytes, offset);
                (k.*size.inPlace) (data.data(), n, pairs.data());
                ASSERT_TRUE (data.holds (rev, "in place")) << size.bytes << " bytes, q " << q << ", offset " << offset;
                // The 16-byte row has no copying member, so only its in-place one is run.
                if (size.copy == nullptr)
                    continue;
                TaggedElements source (std::uint64_t (n), size.bytes, offset), copy (std::uint64_t (n), size.bytes, 4 - offset);
                // The constructor has already put tags in natural order here. Elements whose index
                // reads the same reversed, such as 2 (010) for q = 3, would look right even if the
                // copy skipped them, so the tags are cleared.
                std::memset (copy.data(), 0, std::size_t (n * size.bytes));
                (k.*size.copy) (source.data(), copy.data(), n, pairs.data());
                ASSERT_TRUE (copy.holds (rev, "copy")) << size.bytes << " bytes, q " << q << ", offset " << offset;
            }
        }
}

TEST_P (RfftPermutationMembersAt, TileTransfersCopyRowsAndInterleaveRunsOfTheVector)
{
    const auto& k = kernels();
    const int lanes = isAvx() ? 8 : 4;
    // Counted in complex values of two floats. The stride exceeds the columns, so row 1 starts at
    // float 48 of the array but at float 32 of the scratch, and the 16 floats between rows must
    // stay untouched.
    constexpr int rows = 5, cols = 16, stride = 24;
    std::vector<float> array (2 * rows * stride), scratch (2 * rows * cols, -1.0f), back (array.size(), -7.0f);
    for (std::size_t i = 0; i < array.size(); ++i)
        array[i] = float (i);
    k.gatherTile (array.data(), scratch.data(), stride, rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int f = 0; f < 2 * cols; ++f)
            ASSERT_EQ (scratch[std::size_t (2 * r * cols + f)], array[std::size_t (2 * r * stride + f)]) << "row " << r << " float " << f;
    k.scatterTile (back.data(), scratch.data(), stride, rows, cols, 0);
    for (int r = 0; r < rows; ++r)
        for (int f = 0; f < 2 * stride; ++f)
            ASSERT_EQ (back[std::size_t (2 * r * stride + f)], f < 2 * cols ? array[std::size_t (2 * r * stride + f)] : -7.0f) << "row " << r;

    // Interleaving: scratch run (re0 … re(V−1), im0 … im(V−1)) becomes (re0, im0, re1, im1, …).
    k.scatterTile (back.data(), scratch.data(), stride, rows, cols, 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            // For c = 13 and 8 lanes the run starts at 8 and the lane is 5, so the real part is
            // from[5] and the imaginary part from[13]. With 4 lanes the run starts at 12, and they
            // are from[1] and from[5].
            const int run = c - c % lanes, lane = c % lanes;
            const float* from = scratch.data() + 2 * (r * cols + run);
            ASSERT_EQ (back[std::size_t (2 * (r * stride + c))], from[lane]) << "row " << r << " value " << c;
            ASSERT_EQ (back[std::size_t (2 * (r * stride + c) + 1)], from[lanes + lane]) << "row " << r << " value " << c;
        }

    if (isAvx())
    {
        EXPECT_EQ (k.gatherTileSplit, nullptr);
        EXPECT_EQ (k.scatterTileSplit, nullptr);
        return;
    }
    // Split arrays into four-lane runs and back.
    std::vector<float> re (rows * stride), im (rows * stride), reBack (re.size(), -3.0f), imBack (im.size(), -3.0f);
    // Real parts are never negative and imaginary ones are negative and end in .5, so a swapped
    // pair shows, and neither can equal the −3 that marks untouched places.
    for (std::size_t i = 0; i < re.size(); ++i)
        re[i] = float (i), im[i] = -float (i) - 0.5f;
    k.gatherTileSplit (re.data(), im.data(), scratch.data(), stride, rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const float* run = scratch.data() + 2 * (r * cols + c - c % 4);
            ASSERT_EQ (run[c % 4], re[std::size_t (r * stride + c)]);
            ASSERT_EQ (run[4 + c % 4], im[std::size_t (r * stride + c)]);
        }
    k.scatterTileSplit (reBack.data(), imBack.data(), scratch.data(), stride, rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < stride; ++c)
        {
            const std::size_t i = std::size_t (r * stride + c);
            ASSERT_EQ (reBack[i], c < cols ? re[i] : -3.0f);
            ASSERT_EQ (imBack[i], c < cols ? im[i] : -3.0f);
        }
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (RfftPermutationMembersAt);
} // namespace
