#pragma once

namespace cachefuzz
{
/** The key every input of the render cache file fuzzer is read for, and its seeds written for: a
    rendered sample's key, 65 characters as the pool makes them. */
constexpr const char* key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef_";
} // namespace cachefuzz
