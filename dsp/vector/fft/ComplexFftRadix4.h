#pragma once

/** The complex FFT inside the portable real FFT: an in-place transform of m interleaved complex
    floats (m a power of two) whose input is in bit-reversed order, computing
    Z[k] = Σ z[j] · e^(+2πi·jk/m) into natural order. One radix-2 stage comes first when log2 m is
    odd, then radix-4 stages, each with its own contiguous twiddle block. Nothing is allocated. */

/** Floats of stage twiddles a transform of m points needs (less than 2m). */
int complexFftTwiddleFloats (int m) noexcept;

/** Writes the stage twiddles of an m-point transform (computed in double precision). */
void buildComplexFftTwiddles (int m, float* twiddles) noexcept;

/** Permutes m complex values into bit-reversed index order (its own inverse). */
void bitReverseComplex (float* a, int m) noexcept;

/** The transform of m bit-reversed complex values in place, with twiddles from
    buildComplexFftTwiddles for the same m. */
void complexFftPlus (float* a, int m, const float* twiddles) noexcept;
