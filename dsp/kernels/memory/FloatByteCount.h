#pragma once

/** The byte count of n floats for the zero-fill entries, computed in 64 bits: 4·n in signed
    32-bit arithmetic would wrap from n = 2^29 on. Returns −1 when n < 1 or when the count does not
    fit in a signed 32-bit int, which the entries report as KernelStatus::badCount. */
int floatByteCount (int n) noexcept;
