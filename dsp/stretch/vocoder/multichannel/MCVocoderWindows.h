#pragma once

/** The window of the multichannel phase vocoder. It fills an array the caller owns and never
    allocates. */

/** A Hamming window of n points (0.53836 - 0.46164 cos(2 pi i / (n - 1)), computed in double)
    raised to the power h = min(floor(log2(n / analysisHop + 1)), 3) when h > 1: hops of n/4 give
    its square, hops of n/8 and shorter its cube. Longer stretches take shorter hops, and the
    sharper window keeps the side lobes of the denser overlap low. Symmetric: w(n - 1 - i) = w(i). */
void buildPowerHammingWindow (float* window, int n, int analysisHop);
