#include "tests/support/AllocationCounter.h"
#include "tests/support/SanitizedBuild.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Every allocation of the calling thread is counted, whichever function made it: the global
// operator new and the C allocation functions alike, since JUCE's containers and C code allocate
// with malloc and realloc.
//
// In a plain build this file defines malloc, calloc, realloc, free, memalign, aligned_alloc and
// posix_memalign for the test executable, counts and forwards to the glibc allocator behind them
// (__libc_malloc and its siblings). AddressSanitizer and ThreadSanitizer bring allocators of their
// own that already stand in for those functions; replacing them there would hand the sanitizer's
// blocks to glibc. Those builds count through the allocator hooks that the sanitizers call for
// every allocation and release instead (__sanitizer_install_malloc_and_free_hooks); under
// ThreadSanitizer, whose aligned allocations do not call the hooks, memalign, aligned_alloc and
// posix_memalign are counted on their way to its own implementations.

#if defined(VENDRIL_ADDRESS_SANITIZER) || defined(VENDRIL_THREAD_SANITIZER)
#define VENDRIL_COUNT_THROUGH_SANITIZER_HOOKS 1

// The sanitizer runtimes' hook interface, declared here: GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onAllocation) (const volatile void*, std::size_t),
                                                          void (*onRelease) (const volatile void*));
#else
#define VENDRIL_COUNT_THROUGH_SANITIZER_HOOKS 0
#endif

namespace
{
// Plain thread-locals of the executable: reading them never allocates, so the allocation
// functions themselves may use them.
thread_local int countingScopes = 0;
thread_local std::size_t countedAllocations = 0;
thread_local std::size_t countedBytes = 0;
thread_local std::size_t countedReleases = 0;
thread_local int failingScopes = 0;

void countAllocation (std::size_t size) noexcept
{
    if (countingScopes > 0)
    {
        ++countedAllocations;
        countedBytes += size;
    }
}

void countRelease (const volatile void* block) noexcept
{
    if (block != nullptr && countingScopes > 0)
        ++countedReleases;
}
} // namespace

#if VENDRIL_COUNT_THROUGH_SANITIZER_HOOKS

namespace
{
void* allocateBlock (std::size_t size) noexcept { return std::malloc (size); }
void releaseBlock (void* block) noexcept { std::free (block); }

// The sanitizer's allocator reports operator new too, so new counts nothing itself.
void countNew (std::size_t) noexcept {}

void onSanitizerAllocation (const volatile void*, std::size_t size) { countAllocation (size); }
void onSanitizerRelease (const volatile void* block) { countRelease (block); }

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerRelease);
} // namespace

#if defined(VENDRIL_THREAD_SANITIZER)
// ThreadSanitizer's aligned allocations skip the hooks: they are counted here and passed on to its
// own allocation functions.
extern "C"
{
    void* __interceptor_memalign (std::size_t alignment, std::size_t size);
    void* __interceptor_aligned_alloc (std::size_t alignment, std::size_t size);
    int __interceptor_posix_memalign (void** block, std::size_t alignment, std::size_t size);

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation (size);
        return __interceptor_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation (size);
        return __interceptor_aligned_alloc (alignment, size);
    }

    int posix_memalign (void** block, std::size_t alignment, std::size_t size)
    {
        countAllocation (size);
        return __interceptor_posix_memalign (block, alignment, size);
    }
} // extern "C"
#endif

#else

extern "C"
{
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* block, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
    void __libc_free (void* block);

    void* malloc (std::size_t size)
    {
        countAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation (count * size);
        return __libc_calloc (count, size);
    }

    // Any realloc may move the block, so each call counts as an allocation; one that only frees
    // (a block and size 0) counts as a release.
    void* realloc (void* block, std::size_t size)
    {
        if (block != nullptr && size == 0)
            countRelease (block);
        else
            countAllocation (size);

        return __libc_realloc (block, size);
    }

    void free (void* block)
    {
        countRelease (block);
        __libc_free (block);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** block, std::size_t alignment, std::size_t size)
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        countAllocation (size);

        void* aligned = __libc_memalign (alignment, size);

        if (aligned == nullptr)
            return ENOMEM;

        *block = aligned;
        return 0;
    }
} // extern "C"

namespace
{
// operator new counts here and takes its block from glibc directly, so that it counts once.
void* allocateBlock (std::size_t size) noexcept { return __libc_malloc (size); }
void releaseBlock (void* block) noexcept
{
    countRelease (block);
    __libc_free (block);
}

void countNew (std::size_t size) noexcept { countAllocation (size); }
} // namespace

#endif

namespace
{
void* allocate (std::size_t size)
{
    if (failingScopes > 0)
        throw std::bad_alloc();

    countNew (size);

    if (void* block = allocateBlock (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}
} // namespace

// The replaceable global allocation functions of the test executables.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* block) noexcept { releaseBlock (block); }
void operator delete[] (void* block) noexcept { releaseBlock (block); }
void operator delete (void* block, std::size_t) noexcept { releaseBlock (block); }
void operator delete[] (void* block, std::size_t) noexcept { releaseBlock (block); }

// The nothrow forms answer a failure with null, and share the counting so that the plain and the
// nothrow forms of new and delete always pair up.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* block, const std::nothrow_t&) noexcept { releaseBlock (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { releaseBlock (block); }

namespace vendril::test
{
ScopedAllocationCount::ScopedAllocationCount()
    : startCount (countedAllocations), startBytes (countedBytes), startReleases (countedReleases)
{
    ++countingScopes;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --countingScopes;
}

std::size_t ScopedAllocationCount::count() const noexcept
{
    return countedAllocations - startCount;
}

std::size_t ScopedAllocationCount::bytes() const noexcept
{
    return countedBytes - startBytes;
}

std::size_t ScopedAllocationCount::releases() const noexcept
{
    return countedReleases - startReleases;
}

ScopedFailingAllocations::ScopedFailingAllocations()
{
    ++failingScopes;
}

ScopedFailingAllocations::~ScopedFailingAllocations()
{
    --failingScopes;
}
} // namespace vendril::test
