#pragma once

#include <chrono>

/** Gives the C allocator's free pages back to the system once no engine has lived for a while.

    An engine makes and frees some 190,000 small blocks (parameters, values, slice events, strings).
    glibc keeps freed heap memory mapped for reuse and returns it only from the top of the heap, so a
    few small blocks still in use above it (another thread's cached blocks, a host's own objects)
    keep the whole freed range resident after the last instance is gone. Returning every free page
    (malloc_trim) walks the whole heap under its locks and makes the next engine fault its pages in
    again, so it is done only when no engine is left, on a thread of its own, after `idleDelay`
    without an engine: a host that removes one instance and adds another, or builds several in a
    row, pays nothing.

    Each engine holds a `User` for its lifetime. Declared first among its members, it goes after
    everything the engine frees. Any thread; on allocators other than glibc's nothing is done. */
class IdleHeapRelease
{
public:
    /** Time without any engine after which the free pages are returned. */
    static constexpr std::chrono::milliseconds idleDelay { 2000 };

    /** One engine's claim: no release starts while any exists; a release in progress runs on. */
    class User
    {
    public:
        User();
        ~User();
        User (const User&) = delete;
        User& operator= (const User&) = delete;
    };
};
