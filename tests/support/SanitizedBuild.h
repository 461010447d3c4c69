#pragma once

namespace vendril::test
{
/** True in the builds under AddressSanitizer or ThreadSanitizer. Their tests check memory and
    threads; the release build's run the numbers at full length. A long run or a sweep takes a
    sample there — the same code paths and engines, fewer seconds or fewer points of the same grid —
    since a minute of a signal meets no code that its first seconds do not. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
} // namespace vendril::test
