#pragma once

// Which sanitizer the build runs under: GCC defines __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__,
// clang answers __has_feature instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VENDRIL_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define VENDRIL_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && ! defined(VENDRIL_ADDRESS_SANITIZER)
#define VENDRIL_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__) && ! defined(VENDRIL_THREAD_SANITIZER)
#define VENDRIL_THREAD_SANITIZER 1
#endif

namespace vendril::test
{
/** True in the builds under AddressSanitizer or ThreadSanitizer. Their tests check memory and
    threads; the release build's run the numbers at full length. A long run or a sweep takes a
    sample there — the same code paths and engines, fewer seconds or fewer points of the same grid —
    since a minute of a signal meets no code that its first seconds do not. */
#if defined(VENDRIL_ADDRESS_SANITIZER) || defined(VENDRIL_THREAD_SANITIZER)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
} // namespace vendril::test
