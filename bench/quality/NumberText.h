#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace vendril::quality
{
/** One measured value as report text: printf `pattern` (one double conversion), or "n/a" for a
    value that was not measured (NaN). */
inline std::string numberText (double value, const char* pattern)
{
    if (std::isnan (value))
        return "n/a";
    char text[32];
    std::snprintf (text, sizeof (text), pattern, value);
    return text;
}
} // namespace vendril::quality
