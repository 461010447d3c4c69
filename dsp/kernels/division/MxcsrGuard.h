#pragma once

/** Holds the SSE control and status register for the square-root loops. On construction, unless
    all six exception masks are already set, it sets them and clears the invalid, denormal,
    divide-by-zero, overflow and underflow flags (keeping precision). On destruction, when the
    register differs from the saved one in any bit but the precision flag, it writes back the saved
    value with the denormal, overflow, underflow and precision flags of the call: the caller gets
    back its masks, rounding and flush modes and its own invalid and divide-by-zero flags. */
class MxcsrGuard
{
public:
    MxcsrGuard() noexcept;
    ~MxcsrGuard();
    MxcsrGuard (const MxcsrGuard&) = delete;
    MxcsrGuard& operator= (const MxcsrGuard&) = delete;

private:
    unsigned saved;
};
