#pragma once

#include <cstddef>
#include <new>

/** DSP memory: aligned blocks for every buffer of the DSP code, its FFT and cross-correlation
    objects and the player's audio buffers. A block records its size, so dspRealloc can move it. */

/** Thrown when DSP memory cannot be had. */
class DspBadAlloc : public std::bad_alloc
{
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

/** A new block of `bytes` bytes (uninitialised) whose address is a multiple of `alignment` (a
    power of two up to 4096; smaller alignments than 8 give 8, others round up to the next power
    of two, larger ones are refused). A size of 0 gives a valid block. Throws DspBadAlloc when the memory cannot be had. */
void* dspAlloc (std::size_t bytes, std::size_t alignment);

/** Moves `block` (from dspAlloc or dspRealloc, or null) into a new block of `bytes` bytes at
    `alignment`, keeping the first min(old, new) bytes, and frees the old block. Throws
    DspBadAlloc, leaving `block` untouched, when the memory cannot be had. */
void* dspRealloc (void* block, std::size_t bytes, std::size_t alignment);

/** Frees a block from dspAlloc or dspRealloc; null is ignored. */
void dspFree (void* block) noexcept;

/** The raw memory under the DSP blocks. The process uses malloc and free; tests install hooks
    that fail on purpose. */
struct DspMemoryHooks
{
    void* (*allocate) (std::size_t bytes);
    void (*release) (void* raw);
};

/** Test seam: installs `hooks` and returns the previous ones. Blocks must be freed under the
    hooks that allocated them. */
DspMemoryHooks installDspMemoryHooksForTesting (DspMemoryHooks hooks);
