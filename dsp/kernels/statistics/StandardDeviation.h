#pragma once

/** The one-pass sample standard deviation from n, the sum s and the sum of squares q: v = n·q − s²,
    sqrt(v/((n − 1)·n)) when v > 0, else 0 (also for a NaN v), rounded to float. */
float standardDeviationFromSums (int n, double s, double q) noexcept;
