#pragma once

/** The stereo coding of the phase-vocoder engines: left and right become a weighted sum and
    difference, first = 0.6 L + 0.4 R and second = 0.6 L - 0.4 R. The vocoders take their phases
    from the first channel, which so carries both sides (the left one louder); decoding inverts
    the coding exactly (L = (first + second) / 1.2, R = (first - second) / 0.8), so a left-only
    signal comes back with a right channel of exact zeros as long as both coded channels are
    processed alike. Both work in place and never allocate. */
namespace WeightedStereoCoding
{
void encode (float* left, float* right, int frames);
void decode (float* first, float* second, int frames);
} // namespace WeightedStereoCoding
