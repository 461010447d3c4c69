#pragma once

#include "dsp/vector/VectorLevel.h"

#include <string>

namespace vendril::bench
{
/** The name of a vector level in benchmark names and reports. */
inline std::string vectorLevelName (int level)
{
    switch (level)
    {
        case VectorLevel::plain: return "plain";
        case VectorLevel::sse2: return "sse2";
        case VectorLevel::sse3: return "sse3";
        case VectorLevel::sse4: return "sse4";
        case VectorLevel::avx: return "avx";
        default: return std::to_string (level);
    }
}
} // namespace vendril::bench
