#pragma once

#include <cstddef>

/** Work memory of the kernels: a block aligned to 32 bytes, with the address of the raw block
    that holds it stored in the 8 bytes in front of it. Returns null for a size of 0 or less and
    when the runtime has no memory; sizes are computed in size_t, so no size can wrap. */
void* kernAlignedMalloc (std::ptrdiff_t bytes);

/** Frees a block from kernAlignedMalloc; null is ignored. */
void kernAlignedFree (void* block);
