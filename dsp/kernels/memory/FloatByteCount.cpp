/*
 * Multiplies in 64 bits before the range test, so 536870911 floats pass and 536870912 give −1.
 */
#include "dsp/kernels/memory/FloatByteCount.h"

#include <cstdint>

int floatByteCount (int n) noexcept
{
    const std::int64_t bytes = std::int64_t (n) * std::int64_t (sizeof (float));
    return n < 1 || bytes > INT32_MAX ? -1 : static_cast<int> (bytes);
}
