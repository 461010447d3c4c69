/*
 * Hands out aligned blocks by over-allocating from a replaceable raw allocator and keeping the raw
 * pointer and the size in a header directly before the returned address. Freeing and moving step
 * back from the block to that header, so they accept only pointers made here.
 */
#include "dsp/vector/DspMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
/** Stored in the bytes just in front of every block. */
struct BlockHeader
{
    void* raw;
    std::size_t bytes;
};

std::atomic<void* (*) (std::size_t)> allocateHook { &std::malloc };
std::atomic<void (*) (void*)> releaseHook { &std::free };

/** Larger alignments than a page are refused rather than rounded without bound. */
constexpr std::size_t largestAlignment = 4096;

std::size_t normalisedAlignment (std::size_t alignment)
{
    if (alignment > largestAlignment)
        throw DspBadAlloc();

    // Starting from the header's own alignment keeps the header aligned too, since it ends where
    // the block begins. A request of 20 gives 32.
    std::size_t result = alignof (BlockHeader);
    while (result < alignment)
        result *= 2;
    return result;
}

BlockHeader* headerOf (void* block)
{
    return static_cast<BlockHeader*> (block) - 1;
}
} // namespace

void* dspAlloc (std::size_t bytes, std::size_t alignment)
{
    const std::size_t align = normalisedAlignment (alignment);
    // Room for the header and the worst rounding. With a 16-byte header and alignment 32 that is
    // 47 bytes: raw address 1000 gives first = 1016 and a block at 1024.
    const std::size_t overhead = sizeof (BlockHeader) + align - 1;
    // Subtracting on the right keeps the test itself from wrapping, which bytes + overhead could
    // do.
    if (bytes > SIZE_MAX - overhead)
        throw DspBadAlloc();

    void* raw = allocateHook.load (std::memory_order_relaxed) (bytes + overhead);
    if (raw == nullptr)
        throw DspBadAlloc();

    const auto first = reinterpret_cast<std::uintptr_t> (raw) + sizeof (BlockHeader);
    void* block = reinterpret_cast<void*> ((first + align - 1) & ~static_cast<std::uintptr_t> (align - 1));
    *headerOf (block) = BlockHeader { raw, bytes };
    return block;
}

void* dspRealloc (void* block, std::size_t bytes, std::size_t alignment)
{
    void* moved = dspAlloc (bytes, alignment);
    if (block != nullptr)
    {
        std::memcpy (moved, block, std::min (bytes, headerOf (block)->bytes));
        dspFree (block);
    }
    return moved;
}

void dspFree (void* block) noexcept
{
    if (block != nullptr)
        releaseHook.load (std::memory_order_relaxed) (headerOf (block)->raw);
}

DspMemoryHooks installDspMemoryHooksForTesting (DspMemoryHooks hooks)
{
    return { allocateHook.exchange (hooks.allocate), releaseHook.exchange (hooks.release) };
}
