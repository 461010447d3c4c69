#pragma once

/** ⌈log2 n⌉ for n ≥ 1 (the exact order of a power of two). */
int fftOrderOf (int n) noexcept;

/** Largest FFT size (2^29 points) an FFT object accepts. */
constexpr int largestFftSize = 1 << 29;

/** True when an FFT object can be made for these arguments: blockLength a power of two of at
    least 4, zeroPadFactor a power of two of at least 1, blockLength · zeroPadFactor at most
    largestFftSize, and a window type of FftWindowType. */
bool isValidFftRequest (int blockLength, int zeroPadFactor, int windowType) noexcept;
