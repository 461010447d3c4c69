#pragma once

#include <cstddef>

namespace hrbControllableLib
{
/** Whether the bytes are well-formed UTF-8 as Unicode defines it: no stray continuation byte, no
    truncated sequence, no overlong form, no surrogate, nothing above U+10FFFF. A zero byte counts
    as a character (callers that forbid it check it themselves). Reads exactly size bytes and
    never past them, in one pass; never allocates; any thread. */
bool isValidUtf8 (const char* bytes, size_t size) noexcept;
} // namespace hrbControllableLib
