#pragma once

/** The window and the overlap-add normalisation of the multichannel phase vocoder. Both fill
    arrays the caller owns and never allocate. */

/** A Hamming window of n points (0.53836 - 0.46164 cos(2 pi i / (n - 1)), computed in double)
    raised to the power h = min(floor(log2(n / analysisHop + 1)), 3) when h > 1: hops of n/4 give
    its square, hops of n/8 and shorter its cube. Longer stretches take shorter hops, and the
    sharper window keeps the side lobes of the denser overlap low. Symmetric: w(n - 1 - i) = w(i). */
void buildPowerHammingWindow (float* window, int n, int analysisHop);

/** norm[i] = 1 / sum of window[(i + k hop) mod n]^2 over k >= 0 with i + k hop <= n (1 where the
    sum is 0): the gain that makes overlapped frames, windowed once for analysis and once for
    synthesis, add up to the input at an unchanged ratio. */
void computeOlaNormalisation (float* norm, const float* window, int hop, int n);
