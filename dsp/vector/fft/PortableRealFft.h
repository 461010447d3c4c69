#pragma once

/** The portable in-place real FFT of n floats (n a power of two, at least 4), in the packed
    real-spectrum layout: element 0 DC, element 1 Nyquist, then the real and imaginary parts of
    bins 1 to n/2 − 1.

    Forward (isgn = +1): n samples in, the spectrum X[k] = Σ x[j] · e^(−2πi·jk/n) out, unscaled.
    Inverse (isgn = −1): a spectrum in, n/2 times the samples out.

    The transform is a radix-4 complex FFT of n/2 points over bit-reversed data followed by a
    real split step. Its tables live in two caller-owned buffers and are built on the first call
    (when bitReversalArea[0] is 0, or was built for another size); later calls of the same size
    reuse them, so the first call must not run on two threads at once. Nothing is allocated. */
void realFft (int n, int isgn, float* a, int* bitReversalArea, float* twiddleTable) noexcept;

/** Ints the bitReversalArea of an n-point transform holds: 2 + ⌊√(n/2)⌋. */
int realFftBitReversalInts (int n) noexcept;

/** Floats the twiddleTable of an n-point transform holds: 5n/4 + 1. */
int realFftTwiddleFloats (int n) noexcept;
