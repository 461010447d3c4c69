/*
 * Runs the copy, zero and value fill kernels over many sizes and alignments and checks that they
 * change exactly the bytes they were given, using a patterned source and canary bytes around the
 * destination. The parameterised tests repeat this for each kernel set and add null pointers and
 * bad counts. The streaming tests install a fake processor for a scope, because the decision to
 * stream depends on what cpuid reports about the caches; a counting wrapper shows whether it was
 * asked at all. The fake must outlive the scope object, so it is declared first.
 */
#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/memory/AvxMemoryKernels.h"
#include "dsp/kernels/memory/StreamingPolicy.h"
#include "tests/dsp/kernels/support/AtEveryKernelSet.h"
#include "tests/dsp/kernels/support/FakeCpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
using vendril::test::FakeCpu;
using vendril::test::GuardedBlock;
using vendril::test::ScopedFakeCpu;

constexpr int kb = 1024;
constexpr int mb = 1024 * kb;

/** Fills a block with a byte pattern that no shifted copy reproduces (period 251). */
void fillPattern (std::uint8_t* p, int n, int seed)
{
    // 251 is prime, so the bytes repeat after 251 positions and no sooner; a copy shifted by 64
    // bytes is off by 448 mod 251 = 197 in each byte. A few bytes are 0 themselves: with seed 1,
    // index 215 gives 1506 = 6·251.
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t> ((i * 7 + seed) % 251);
}

bool allZero (const std::uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

/** Copies n bytes from a source at srcOffset to a destination at dstOffset (each from a 64-byte
    boundary) and checks the copy and the canaries around the destination. */
::testing::AssertionResult copiesExactly (const KernelSet& set, int n, int srcOffset, int dstOffset)
{
    GuardedBlock source (n, srcOffset), destination (n, dstOffset);
    fillPattern (source.bytes(), n, n);
    // The status comes first, since a refused copy would otherwise be reported as differing data.
    if (const int status = set.copyBytes (source.bytes(), destination.bytes(), n); status != KernelStatus::ok)
        return ::testing::AssertionFailure() << "status " << status;
    if (std::memcmp (source.bytes(), destination.bytes(), static_cast<std::size_t> (n)) != 0)
        return ::testing::AssertionFailure() << "copy differs";
    if (! destination.canariesIntact())
        return ::testing::AssertionFailure() << "wrote outside the range";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult zeroesExactly (const KernelSet& set, int n, int offset)
{
    GuardedBlock block (n, offset);
    // Without the pattern, a byte that the kernel skips could be zero already and pass unnoticed.
    fillPattern (block.bytes(), n, 1);
    if (const int status = set.zeroBytes (block.bytes(), n); status != KernelStatus::ok)
        return ::testing::AssertionFailure() << "status " << status;
    if (! allZero (block.bytes(), n))
        return ::testing::AssertionFailure() << "a byte was not cleared";
    if (! block.canariesIntact())
        return ::testing::AssertionFailure() << "wrote outside the range";
    return ::testing::AssertionSuccess();
}

class MemoryKernels : public vendril::test::AtEveryKernelSet
{
};

// Every cascade step, head and block boundary of the small sizes: among them the AVX zero fill at
// offset 1 with 255 bytes (cascade only), 256 (head and cascade) and 287 (head and one block).
TEST_P (MemoryKernels, ZeroFillsOfEverySmallSizeAtEveryOffsetClearExactlyTheRange)
{
    for (int n = 1; n <= 300; ++n)
        for (int offset = 0; offset < 64; ++offset)
            ASSERT_TRUE (zeroesExactly (set(), n, offset)) << "n " << n << ", offset " << offset;
}

TEST_P (MemoryKernels, CopiesOfEverySmallSizeAtEveryOffsetPairCopyExactlyTheRange)
{
    // The offsets run separately because one step can align both pointers at once just when they
    // agree modulo 16; 16 by 16 offsets cover each combination.
    for (int n = 1; n <= 300; ++n)
        for (int srcOffset = 0; srcOffset < 16; ++srcOffset)
            for (int dstOffset = 0; dstOffset < 16; ++dstOffset)
                ASSERT_TRUE (copiesExactly (set(), n, srcOffset, dstOffset))
                    << "n " << n << ", offsets " << srcOffset << " " << dstOffset;
}

// The block, downward and string-move sizes: 16 KiB starts the AVX downward copy, 32 KiB the
// downward zero fill and the string-move copy of the checked AVX copy.
TEST_P (MemoryKernels, LargerSizesAroundEveryBlockThresholdAreExact)
{
    for (const int n : { 4095, 16383, 16384, 16447, 32767, 32768, 32769, 70001 })
        for (const int srcOffset : { 0, 1, 4, 8, 12, 16, 33 })
            for (const int dstOffset : { 0, 1, 5, 16, 32 })
            {
                ASSERT_TRUE (copiesExactly (set(), n, srcOffset, dstOffset)) << "n " << n << ", offsets " << srcOffset << " " << dstOffset;
                ASSERT_TRUE (zeroesExactly (set(), n, dstOffset)) << "n " << n << ", offset " << dstOffset;
            }
}

// d = source page offset − destination page offset decides the direction of the SSE4 aligned copy.
TEST_P (MemoryKernels, CopiesAreExactForEveryPageOffsetDistance)
{
    constexpr int page = 4096;
    // Distances count modulo a page, so −3936 and 160 are the same distance reached from either
    // side, and −3937 corresponds to 159.
    for (const int distance : { 0, 1, 160, 161, -3936, -3937, 16, 176, -3952 })
        for (const int n : { 200, 5000 })
        {
            // One offset is 0 and the other carries the distance: 160 puts the source 160 bytes
            // into its page, −3936 puts the destination 3936 bytes into its own.
            const int dstOffset = distance < 0 ? -distance : 0;
            const int srcOffset = distance < 0 ? 0 : distance;
            // Two extra pages hold up to 4095 bytes of rounding and an offset of up to 3952, so
            // dst[n] lies inside the vector and keeps 0xA5 unless the copy runs over.
            std::vector<std::uint8_t> source (static_cast<std::size_t> (n + 2 * page)), destination (source.size(), 0xA5);
            auto* src = reinterpret_cast<std::uint8_t*> ((reinterpret_cast<std::uintptr_t> (source.data()) + page - 1) & ~std::uintptr_t (page - 1)) + srcOffset;
            auto* dst = reinterpret_cast<std::uint8_t*> ((reinterpret_cast<std::uintptr_t> (destination.data()) + page - 1) & ~std::uintptr_t (page - 1)) + dstOffset;
            fillPattern (src, n, distance & 0xFF);
            ASSERT_EQ (KernelStatus::ok, set().copyBytes (src, dst, n));
            EXPECT_EQ (0, std::memcmp (src, dst, static_cast<std::size_t> (n))) << "d " << distance << ", n " << n;
            EXPECT_EQ (0xA5, dst[n]) << "d " << distance << ", n " << n;
        }
}

TEST_P (MemoryKernels, ACopyOntoItselfKeepsTheData)
{
    for (const int n : { 1, 63, 64, 300, 16384, 32767, 32768, 100000 })
        for (const int offset : { 0, 1, 16 })
        {
            GuardedBlock block (n, offset);
            fillPattern (block.bytes(), n, 3);
            // Source and destination are the same block, so the expected bytes have to be saved
            // before the call.
            std::vector<std::uint8_t> before (block.bytes(), block.bytes() + n);
            ASSERT_EQ (KernelStatus::ok, set().copyBytes (block.bytes(), block.bytes(), n));
            EXPECT_EQ (0, std::memcmp (before.data(), block.bytes(), before.size())) << "n " << n << ", offset " << offset;
        }
}

TEST_P (MemoryKernels, RefusalsCheckPointersBeforeCountsAndWriteNothing)
{
    std::uint8_t source[16] = { 1, 2, 3 };
    std::uint8_t block[16] = {};
    // A null pointer wins over a bad count: with n = 0 or −1 both are wrong, and nullPointer must
    // be returned.
    for (const int n : { 0, -1, 5 })
    {
        EXPECT_EQ (KernelStatus::nullPointer, set().copyBytes (nullptr, block, n)) << n;
        EXPECT_EQ (KernelStatus::nullPointer, set().copyBytes (source, nullptr, n)) << n;
        EXPECT_EQ (KernelStatus::nullPointer, set().zeroBytes (nullptr, n)) << n;
        EXPECT_EQ (KernelStatus::nullPointer, set().zeroF32 (nullptr, n)) << n;
    }
    for (const int n : { 0, -1, -32768 })
    {
        EXPECT_EQ (KernelStatus::badCount, set().copyBytes (source, block, n));
        EXPECT_EQ (KernelStatus::badCount, set().zeroBytes (source, n));
        EXPECT_EQ (KernelStatus::badCount, set().zeroF32 (reinterpret_cast<float*> (source), n));
    }
    EXPECT_EQ (1, source[0]);
    EXPECT_EQ (0, block[0]);
}

// 4·n would wrap in 32 bits: the count is refused before any byte is touched.
TEST_P (MemoryKernels, ZeroFillOfFloatsBeyondThirtyOneBitsIsRefused)
{
    GuardedBlock block (64, 0);
    fillPattern (block.bytes(), 64, 9);
    // Already 2^29 floats are 2^31 bytes, one more than a signed 32-bit count can hold. The block
    // has just 64 bytes, so the refusal has to come before the first write.
    for (const int n : { 1 << 29, (1 << 29) + 1, 0x7FFFFFFF })
        EXPECT_EQ (KernelStatus::badCount, set().zeroF32 (block.floats(), n)) << n;
    EXPECT_EQ (9, block.bytes()[0]);
    EXPECT_TRUE (block.canariesIntact());

    // The largest count that fits clears exactly its bytes.
    GuardedBlock small (12, 4);
    ASSERT_EQ (KernelStatus::ok, set().zeroF32 (small.floats(), 3));
    EXPECT_TRUE (allZero (small.bytes(), 12));
    EXPECT_TRUE (small.canariesIntact());
}

VENDRIL_INSTANTIATE_AT_EVERY_KERNEL_SET (MemoryKernels);

//==============================================================================
/** A fake processor that counts the cpuid queries made of it. */
class CountingCpu final : public CpuidSource
{
public:
    // Keeps a reference, so the wrapped FakeCpu must outlive this object.
    explicit CountingCpu (const FakeCpu& cpuToWrap) : cpu (cpuToWrap) {}

    // The interface declares query const, hence the mutable counter. Reads of the extended control
    // register pass through uncounted.
    CpuidRegisters query (std::uint32_t leaf, std::uint32_t subleaf) const override
    {
        ++queries;
        return cpu.query (leaf, subleaf);
    }

    std::uint64_t readExtendedControlRegister (std::uint32_t index) const override { return cpu.readExtendedControlRegister (index); }

    int count() const { return queries.load(); }

private:
    const FakeCpu& cpu;
    mutable std::atomic<int> queries { 0 };
};

/** Leaf 4 subleaf 0 of a unified cache of `bytes` (16 ways, one partition, 64-byte lines). */
CpuidRegisters unifiedCache (int bytes)
{
    // Leaf 4 stores each factor minus one, and the cache size is ways · partitions · line size ·
    // sets. For 1 MiB, 1048576 / 1024 = 1024 sets, so ECX holds 1023. bytes should be a multiple
    // of 1024, because the division drops a remainder.
    const std::uint32_t sets = static_cast<std::uint32_t> (bytes / (16 * 64));
    return { 3u, (15u << 22) | 63u, sets - 1, 0 };
}

/** An Intel processor with the highest basic leaf 4 whose only cache has `bytes`. */
FakeCpu intelWithCache (int bytes)
{
    FakeCpu cpu;
    cpu.vendor (4, "GenuineIntel").leaf (4, 0, unifiedCache (bytes));
    return cpu;
}

TEST (MemoryStreaming, TheAvxZeroEntryAsksTheCacheOnlyAboveTwoMebibytes)
{
    // The fake changes what cpuid reports, not what the machine can execute, so the real processor
    // has to have AVX. The question is asked before the fake is installed.
    if (! kernelSetSupported (kernAvx::entryPoints))
        GTEST_SKIP() << "the processor lacks the avx instruction set";
    const FakeCpu cpu = intelWithCache (1 * mb);
    for (const auto& [bytes, expectQuery] : { std::pair { 2097152, false }, std::pair { 2097156, true } })
    {
        // A new counter for each size starts at zero. The scope object is declared after it and so
        // destroyed before it.
        const CountingCpu counting (cpu);
        const ScopedFakeCpu installed (counting);
        GuardedBlock block (bytes, 3);
        fillPattern (block.bytes(), bytes, 5);
        ASSERT_EQ (KernelStatus::ok, kernAvx::entryPoints.zeroBytes (block.bytes(), bytes));
        EXPECT_EQ (expectQuery, counting.count() > 0) << bytes;
        EXPECT_TRUE (allZero (block.bytes(), bytes)) << bytes;
        EXPECT_TRUE (block.canariesIntact()) << bytes;
    }
}

TEST (MemoryStreaming, TheAvxZeroFillStreamsOnlyAboveTheLargestCache)
{
    // A fill of 2097156 bytes exceeds the 1 MiB cache and streams, but fits the 4 MiB cache and
    // does not. At 2097152 bytes the answer is no for both.
    for (const auto& [cache, expected] : { std::pair { 1 * mb, true }, std::pair { 4 * mb, false } })
    {
        const FakeCpu cpu = intelWithCache (cache);
        const ScopedFakeCpu installed (cpu);
        EXPECT_FALSE (avxZeroStreams (2097152)) << cache;
        EXPECT_EQ (expected, avxZeroStreams (2097156)) << cache;
    }
    FakeCpu amd;
    amd.vendor (4, "AuthenticAMD").leaf (4, 0, unifiedCache (1 * mb));
    const ScopedFakeCpu installed (amd);
    EXPECT_FALSE (avxZeroStreams (8 * mb));
}

TEST (MemoryStreaming, TheSseZeroFillLooksUpTheDescriptorsOnlyAboveHalfAMebibyteAfterItsHead)
{
    FakeCpu cpu;
    cpu.vendor (2, "GenuineIntel").leaf (2, 0, { 0x00430001u, 0, 0, 0 });
    // The limit applies to what is left after the head: the first block has 524300 bytes in all,
    // already above 524288, yet must cause no lookup because its rest is exactly 524288.
    for (const auto& [rest, expectQuery] : { std::pair { 524288, false }, std::pair { 524289, true } })
    {
        const CountingCpu counting (cpu);
        const ScopedFakeCpu installed (counting);
        // Offset 4: a head of 12 bytes before the rest.
        GuardedBlock block (rest + 12, 4);
        fillPattern (block.bytes(), rest + 12, 2);
        ASSERT_EQ (KernelStatus::ok, kernSse2::entryPoints.zeroBytes (block.bytes(), rest + 12));
        EXPECT_EQ (expectQuery, counting.count() > 0) << rest;
        EXPECT_TRUE (allZero (block.bytes(), rest + 12)) << rest;
        EXPECT_TRUE (block.canariesIntact()) << rest;
    }
}

TEST (MemoryStreaming, TheDescriptorLookupIsAskedOncePerInstalledProcessor)
{
    FakeCpu cpu;
    cpu.vendor (2, "GenuineIntel").leaf (2, 0, { 0x00430001u, 0, 0, 0 });
    const CountingCpu counting (cpu);
    const ScopedFakeCpu installed (counting);
    EXPECT_TRUE (sseZeroStreams (600000));
    // How many queries the first answer takes is left open. The test requires that the second fill
    // and the copy decision add none, so they share one stored lookup.
    const int first = counting.count();
    EXPECT_TRUE (sseZeroStreams (600000));
    EXPECT_TRUE (sse4CopyStreams (2 * mb));
    EXPECT_EQ (first, counting.count());
}

struct DescriptorCase
{
    const char* name;
    const char* vendor;
    // Registers in the order EAX, EBX, ECX, EDX. The lowest byte of EAX is the iteration count,
    // and the rows expect no streaming when it is 2.
    CpuidRegisters leaf2;
    int rest;
    bool streams;
};

// gtest finds this overload through the namespace of DescriptorCase; without it a failure would
// print the raw bytes of the struct.
void PrintTo (const DescriptorCase& c, std::ostream* os)
{
    *os << c.name;
}

class SseZeroStreaming : public ::testing::TestWithParam<DescriptorCase>
{
};

TEST_P (SseZeroStreaming, FollowsTheVendorAndTheDescriptorTable)
{
    FakeCpu cpu;
    cpu.vendor (2, GetParam().vendor).leaf (2, 0, GetParam().leaf2);
    const ScopedFakeCpu installed (cpu);
    EXPECT_EQ (GetParam().streams, sseZeroStreams (GetParam().rest));
}

// Two conditions show in the rows. The size has to reach the cache size: 4 MiB streams with a 4
// MiB cache, one byte less does not. It also has to exceed half a mebibyte: 524288 bytes do not
// stream even with a 512 KiB cache. With both descriptors valid the 4 MiB one decides, so 600000
// bytes do not stream.
INSTANTIATE_TEST_SUITE_P (
    Cases, SseZeroStreaming,
    ::testing::Values (
        DescriptorCase { "FourMebibytesAtItsSize", "GenuineIntel", { 0x00490001u, 0, 0, 0 }, 4 * mb, true },
        DescriptorCase { "FourMebibytesBelowItsSize", "GenuineIntel", { 0x00490001u, 0, 0, 0 }, 4 * mb - 1, false },
        DescriptorCase { "OtherVendor", "AuthenticAMD", { 0x00430001u, 0, 0, 0 }, 4 * mb, false },
        DescriptorCase { "NotOneIteration", "GenuineIntel", { 0x00430002u, 0, 0, 0 }, 4 * mb, false },
        // Bit 31 of the first register: its 4 MiB descriptor is void, the 512 KiB one of EBX counts.
        DescriptorCase { "FirstRegisterBit31", "GenuineIntel", { 0x80490001u, 0x00000043u, 0, 0 }, 600000, true },
        DescriptorCase { "FirstRegisterValid", "GenuineIntel", { 0x00490001u, 0x00000043u, 0, 0 }, 600000, false },
        DescriptorCase { "OnlyCachesBelowHalfAMebibyte", "GenuineIntel", { 0x00210001u, 0x3C000000u, 0, 0 }, 4 * mb, false },
        DescriptorCase { "NoDescriptor", "GenuineIntel", { 0x00000001u, 0, 0, 0 }, 4 * mb, false },
        DescriptorCase { "HalfAMebibyteExactly", "GenuineIntel", { 0x00000001u, 0, 0x43u, 0 }, 524288, false }),
    [] (const auto& param) { return std::string (param.param.name); });

TEST (MemoryStreaming, TheSseCopiesStreamFromHalfTheCacheAndTheSse3CopyPerCore)
{
    FakeCpu cpu;
    // 4 MiB descriptor; leaf 4 reports 4 cores per package (bits 26 to 31 hold 3).
    cpu.vendor (4, "GenuineIntel").leaf (2, 0, { 0x00490001u, 0, 0, 0 }).leaf (4, 0, { (3u << 26) | 3u, 0, 0, 0 });
    const ScopedFakeCpu installed (cpu);
    EXPECT_FALSE (sse4CopyStreams (mb - 1));
    EXPECT_FALSE (sse4CopyStreams (2 * mb - 1));
    EXPECT_TRUE (sse4CopyStreams (2 * mb));
    // The SSE4 copy streams from half of the 4 MiB cache; the SSE3 copy divides that half by the 4
    // cores, 2 MiB / 4 = 512 KiB. The register holds the core count minus one.
    EXPECT_FALSE (sse3CopyStreams (512 * kb - 1));
    EXPECT_TRUE (sse3CopyStreams (512 * kb));
}

// The streaming paths themselves, on a fake processor whose caches are small enough.
TEST (MemoryStreaming, StreamingCopiesAndFillsAreExact)
{
    // The supported sets are collected before the fake is installed, so the answers concern the
    // processor that will execute them.
    std::vector<const KernelSet*> supported;
    for (const KernelSet* set : vendril::test::everyKernelSet)
        if (kernelSetSupported (*set))
            supported.push_back (set);

    FakeCpu cpu;
    cpu.vendor (4, "GenuineIntel").leaf (2, 0, { 0x00430001u, 0, 0, 0 }).leaf (4, 0, { 3u, (15u << 22) | 63u, 511u, 0 });
    const ScopedFakeCpu installed (cpu);
    for (const KernelSet* set : supported)
    {
        // Both sizes lie above the 2 MiB limit of the AVX fill and above the limits that follow
        // from a 512 KiB cache. The first, 2404363 bytes, is odd, so a tail remains after the
        // streamed blocks.
        for (const int n : { 2 * mb + 4 + 300 * kb + 7, 3 * mb })
            for (const auto& [srcOffset, dstOffset] : { std::pair { 0, 0 }, std::pair { 3, 9 }, std::pair { 16, 4 } })
            {
                EXPECT_TRUE (copiesExactly (*set, n, srcOffset, dstOffset)) << set->name << " n " << n;
                EXPECT_TRUE (zeroesExactly (*set, n, dstOffset)) << set->name << " n " << n;
            }
    }
}
} // namespace

//==============================================================================
namespace
{
/** Elements of `size` bytes holding the low bytes of value, from `offset` bytes into a block whose
    other bytes keep their canary value 0xA5. */
void expectFilled (const std::vector<unsigned char>& block, std::size_t offset, int count, int size, std::int32_t value)
{
    for (std::size_t i = 0; i < block.size(); ++i)
    {
        const bool inside = i >= offset && i < offset + std::size_t (count * size);
        // Elements are little-endian: byte k of an element is the value shifted right by 8k bits.
        // For 0x8BC3D2E1 and two-byte elements the bytes run E1, D2, E1, D2.
        const auto expected = inside ? (unsigned char) (std::uint32_t (value) >> (8 * ((i - offset) % std::size_t (size)))) : (unsigned char) 0xA5;
        ASSERT_EQ (block[i], expected) << "byte " << i << ", " << count << " elements of " << size << " bytes at offset " << offset;
    }
}
} // namespace

TEST (MemoryValueFills, WriteExactlyTheirElementsAtEveryCountAndOffset)
{
    if (! kernelSetSupported (kernAvx::entryPoints))
        GTEST_SKIP() << "the processor lacks the avx instruction set";
    const std::int32_t value = std::int32_t (0x8BC3D2E1u);
    const struct
    {
        int size;
        void* (*fill) (std::int32_t, void*, int) noexcept;
    } fills[] = { { 4, kernAvx::kernFillI32 }, { 2, kernAvx::kernFillI16 }, { 1, kernAvx::kernFillU8 } };
    for (const auto& f : fills)
    {
        std::vector<int> counts;
        for (int count = 1; count <= 300; ++count)
            counts.push_back (count);
        // The 256-byte blocks and the downward blocks from 32 KiB on.
        for (int bytes : { 4096 + 36, 32768, 40000 + 4 })
            counts.push_back (bytes / f.size);
        for (int count : counts)
            for (std::size_t offset = 0; offset < 32; ++offset)
            {
                // The start lies at most 31 + 31 = 62 bytes in, so of the 96 extra bytes at least
                // 34 remain behind the elements as canaries.
                std::vector<unsigned char> block (std::size_t (count * f.size) + 64 + 32, 0xA5);
                const auto address = reinterpret_cast<std::uintptr_t> (block.data());
                // Offsets count from a 32-byte boundary and include ones that are no multiple of
                // the element size, such as a 4-byte element at offset 1.
                const std::size_t start = (32 - address % 32) % 32 + offset;
                ASSERT_EQ (f.fill (value, block.data() + start, count), block.data() + start);
                expectFilled (block, start, count, f.size, value);
                // ASSERT inside expectFilled returns from that helper alone, so the loop has to
                // stop itself here.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    }
}
