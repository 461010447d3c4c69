#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace hrbControllableLib
{
/** Whether the bytes are well-formed UTF-8 as Unicode defines it: no stray continuation byte, no
    truncated sequence, no overlong form, no surrogate, nothing above U+10FFFF. A zero byte counts
    as a character (callers that forbid it check it themselves). Reads exactly size bytes and
    never past them, in one pass; never allocates; any thread. */
bool isValidUtf8 (const char* bytes, size_t size) noexcept;

/** The UTF-8 bytes of a text, without a copy: valid while the text's characters live (a moved
    juce::String keeps them). Never allocates; any thread. */
inline std::string_view utf8View (const juce::String& text) noexcept
{
    const auto* bytes = text.toRawUTF8();
    return { bytes, std::strlen (bytes) };
}
} // namespace hrbControllableLib
