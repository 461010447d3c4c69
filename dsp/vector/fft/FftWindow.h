#pragma once

/** The analysis windows an FFT object applies in its forward transform. */
namespace FftWindowType
{
constexpr int rectangular = 0;
constexpr int sine = 1;
constexpr int hann = 2;
constexpr int hamming = 3;
constexpr int blackman = 4;
constexpr int triangle = 5;
constexpr int squaredTriangle = 6;
constexpr int zeros = 7;

constexpr bool isValid (int type) noexcept
{
    return type >= rectangular && type <= zeros;
}
} // namespace FftWindowType

/** Writes the `length` points of window `type` into `window`, in single precision (j = 0 to L − 1):
    sine sin(π(j + 1)/(L + 1)); Hann (1 − cos(2π(j + 1)/(L + 1)))/2; Hamming 0.54 − 0.46 cos(2πj/(L − 1));
    Blackman 0.42 − 0.5 cos(2πj/(L − 1)) + 0.08 cos(4πj/(L − 1)); triangle 1 − (a − j)/a with
    a = (L − 1)/2, mirrored; squared triangle its square; rectangular ones; zeros zeros. The length
    is even (FFT blocks are powers of two). An invalid type leaves the window untouched. */
void buildWindow (float* window, int length, int type) noexcept;
