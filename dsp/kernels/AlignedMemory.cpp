/*
 * Hands out aligned blocks cut from larger malloc blocks and frees them through the raw address
 * kept in front, so a block must go back through kernAlignedFree, not std::free.
 */
#include "dsp/kernels/AlignedMemory.h"

#include "dsp/kernels/KernelLimits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* kernAlignedMalloc (std::ptrdiff_t bytes)
{
    if (bytes <= 0)
        return nullptr;

    void* raw = std::malloc (static_cast<std::size_t> (bytes) + KernelLimits::alignedBlockSlack);
    if (raw == nullptr)
        return nullptr;

    // The first multiple of 32 that leaves at least 8 bytes in front for the raw address.
    constexpr auto alignment = static_cast<std::uintptr_t> (KernelLimits::alignedBlockAlignment);
    const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
    // With 8-byte pointers, a raw address of 0x1010 gives 0x1037, rounded down to 0x1020. The
    // shift can reach 39 bytes, which the slack has to cover.
    const std::uintptr_t blockAddress = (rawAddress + sizeof (void*) + alignment - 1) & ~(alignment - 1);

    auto* block = reinterpret_cast<unsigned char*> (blockAddress);
    std::memcpy (block - sizeof (void*), &raw, sizeof (void*));
    return block;
}

void kernAlignedFree (void* block)
{
    if (block == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<unsigned char*> (block) - sizeof (void*), sizeof (void*));
    std::free (raw);
}
