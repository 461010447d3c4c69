/*
 * Turns raw cpuid registers into cache sizes by two routes. The general probe multiplies out the
 * cache geometry of leaf 4 when the processor has that leaf, and otherwise looks leaf 2's
 * descriptor bytes up in a table. The streaming probe goes to the table regardless, limited to its
 * larger entries, and adds a core count from leaf 4. Both read leaf 0 first for the vendor and the
 * highest leaf, and neither keeps state between calls.
 */
#include "dsp/kernels/LargestCacheProbe.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/KernelLimits.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{
constexpr int kb = 1024;
constexpr int mb = 1024 * kb;

struct CacheDescriptor
{
    std::uint8_t code;
    int bytes;
};

/** The L2 and L3 descriptors of cpuid leaf 2, largest first. The order decides: the first entry
    whose code the processor reports gives the size. */
constexpr CacheDescriptor cacheDescriptors[] = {
    { 0xEC, 24 * mb },
    { 0xEB, 18 * mb },
    { 0x4D, 16 * mb },
    { 0xEA, 12 * mb },
    { 0x4C, 12 * mb },
    { 0xE4, 8 * mb },
    { 0xDE, 8 * mb },
    { 0x4B, 8 * mb },
    { 0x47, 8 * mb },
    { 0x4E, 6 * mb },
    { 0x4A, 6 * mb },
    { 0xE3, 4 * mb },
    { 0xDD, 4 * mb },
    { 0xD8, 4 * mb },
    { 0x49, 4 * mb },
    { 0x29, 4 * mb },
    { 0x46, 4 * mb },
    { 0x48, 3 * mb },
    { 0xE2, 2 * mb },
    { 0xDC, 2 * mb },
    { 0xD7, 2 * mb },
    { 0xD2, 2 * mb },
    { 0x25, 2 * mb },
    { 0x7D, 2 * mb },
    { 0x85, 2 * mb },
    { 0x45, 2 * mb },
    { 0xD6, 1 * mb },
    { 0xD1, 1 * mb },
    { 0x23, 1 * mb },
    { 0x87, 1 * mb },
    { 0x7C, 1 * mb },
    { 0x78, 1 * mb },
    { 0x84, 1 * mb },
    { 0x44, 1 * mb },
    { 0xD0, 512 * kb },
    { 0x22, 512 * kb },
    { 0x7B, 512 * kb },
    { 0x80, 512 * kb },
    { 0x86, 512 * kb },
    { 0x3E, 512 * kb },
    { 0x7F, 512 * kb },
    { 0x83, 512 * kb },
    { 0x43, 512 * kb },
    { 0x3D, 384 * kb },
    { 0x21, 256 * kb },
    { 0x7A, 256 * kb },
    { 0x82, 256 * kb },
    { 0x3C, 256 * kb },
    { 0x3F, 256 * kb },
    { 0x42, 256 * kb },
    { 0x3A, 192 * kb },
    { 0x79, 128 * kb },
    { 0x39, 128 * kb },
    { 0x3B, 128 * kb },
    { 0x41, 128 * kb },
};
static_assert (sizeof (cacheDescriptors) / sizeof (cacheDescriptors[0]) == 55);

/** The memory kernels' table is the head of this one: the 43 descriptors of 512 KiB or more. */
constexpr int streamingDescriptorCount = 43;
// Pins the cut: entry 42 is the last of 512 KiB and entry 43 is the 384 KiB one. Inserting another
// descriptor of 512 KiB or more fails to compile until the count is raised.
static_assert (cacheDescriptors[streamingDescriptorCount - 1].bytes == 512 * kb
               && cacheDescriptors[streamingDescriptorCount].bytes < 512 * kb);

constexpr std::uint32_t cacheTypeNull = 0;
constexpr std::uint32_t cacheTypeInstruction = 2;

CacheSizeAnswer found (std::uint64_t bytes)
{
    // Zero stands for "nothing found" in both probes. Sizes beyond int are clamped, so 2 GiB is
    // reported as 2147483647 instead of turning negative.
    if (bytes == 0)
        return { KernelStatus::cacheSizeNotFound, 0 };
    return { KernelStatus::ok, static_cast<int> (std::min<std::uint64_t> (bytes, INT_MAX)) };
}

bool isGenuineIntel (const CpuidRegisters& leaf0)
{
    // The vendor string lies in EBX, EDX, ECX, in that order: "Genu", "ineI", "ntel". Copying in
    // register order would never match.
    char vendor[12];
    std::memcpy (vendor, &leaf0.ebx, 4);
    std::memcpy (vendor + 4, &leaf0.edx, 4);
    std::memcpy (vendor + 8, &leaf0.ecx, 4);
    return std::memcmp (vendor, "GenuineIntel", 12) == 0;
}

CacheSizeAnswer probeDeterministicCacheLeaf (const CpuidSource& cpu)
{
    std::uint64_t largest = 0;
    // Each subleaf describes one cache and type 0 ends the list. The bound stops the search when a
    // source never reports that end.
    for (std::uint32_t subleaf = 0; subleaf < KernelLimits::cacheLeafSubleaves; ++subleaf)
    {
        const CpuidRegisters r = cpu.query (4, subleaf);
        const std::uint32_t type = r.eax & 0x1F;
        if (type == cacheTypeNull)
            break;
        if (type == cacheTypeInstruction)
            continue;

        // Each field holds its value minus one. Ways 7, partitions 0, line size 63 and sets 63
        // give 8 · 1 · 64 · 64 = 32768 bytes. The product is formed in 64 bits so that it cannot
        // wrap before found() clamps it.
        const std::uint64_t ways = (r.ebx >> 22) & 0x3FF;
        const std::uint64_t partitions = (r.ebx >> 12) & 0x3FF;
        const std::uint64_t lineSize = r.ebx & 0xFFF;
        const std::uint64_t sets = r.ecx;
        largest = std::max (largest, (ways + 1) * (partitions + 1) * (lineSize + 1) * (sets + 1));
    }
    return found (largest);
}

/** A leaf-2 register with bit 31 set holds no descriptors. */
bool registerValid (std::uint32_t reg)
{
    return (reg & 0x80000000u) == 0;
}

/** The size of the first of the first `entries` table descriptors that leaf 2 reports, 0 when
    none is reported or the leaf does not hold exactly one iteration. */
int firstListedDescriptorBytes (const CpuidSource& cpu, int entries)
{
    const CpuidRegisters r = cpu.query (2, 0);
    if ((r.eax & 0xFF) != 1)
        return 0;

    // At most 3 + 4 + 4 + 4 codes: the low byte of EAX is the iteration count and is left out.
    std::uint8_t codes[15];
    int count = 0;
    const auto collect = [&] (std::uint32_t reg, int firstByte) {
        if (registerValid (reg))
            for (int b = firstByte; b < 4; ++b)
                codes[count++] = static_cast<std::uint8_t> (reg >> (8 * b));
    };
    collect (r.eax, 1);
    collect (r.ebx, 0);
    collect (r.ecx, 0);
    collect (r.edx, 0);

    // Walks the table, not the reported codes, so register order has no influence: 0x43 and 0x4D
    // together give 16 MiB. Bytes that are not in the table, zero among them, are ignored.
    for (int i = 0; i < entries; ++i)
        if (std::find (codes, codes + count, cacheDescriptors[i].code) != codes + count)
            return cacheDescriptors[i].bytes;

    return 0;
}

CacheSizeAnswer probeDescriptorLeaf (const CpuidSource& cpu)
{
    return found (static_cast<std::uint64_t> (firstListedDescriptorBytes (cpu, std::size (cacheDescriptors))));
}
} // namespace

CacheSizeAnswer probeLargestCache (const CpuidSource& cpu)
{
    const CpuidRegisters leaf0 = cpu.query (0, 0);
    const std::uint32_t highestLeaf = leaf0.eax;

    if (highestLeaf < 2 || ! isGenuineIntel (leaf0))
        return { KernelStatus::cacheQueryUnsupported, 0 };

    // Highest leaf 2 or 3 leaves only the descriptors; from 4 on the geometry is used, and an
    // empty result there does not fall back to the table.
    return highestLeaf > 3 ? probeDeterministicCacheLeaf (cpu) : probeDescriptorLeaf (cpu);
}

StreamingCacheAnswer probeStreamingCache (const CpuidSource& cpu)
{
    const CpuidRegisters leaf0 = cpu.query (0, 0);
    if (! isGenuineIntel (leaf0))
        return {};

    StreamingCacheAnswer answer;
    answer.bytes = firstListedDescriptorBytes (cpu, streamingDescriptorCount);
    // The field holds the count minus one, so 3 means 4 cores. Without leaf 4 the default of 1
    // stays.
    if (leaf0.eax >= 4)
        answer.coresPerPackage = static_cast<int> (cpu.query (4, 0).eax >> 26) + 1;
    return answer;
}
