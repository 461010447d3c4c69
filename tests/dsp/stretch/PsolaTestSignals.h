#pragma once

#include <cstdint>
#include <vector>

// Signals and measurements for the tests of the PSOLA and spectral building blocks.
namespace psolatest
{
// n samples of sin(2 pi f t + phase), f in cycles per sample.
std::vector<float> sine (double cyclesPerSample, int n, double phase = 0.0, float amplitude = 0.5f);

// n samples of uniform noise in [-amplitude, amplitude] from a seeded generator.
std::vector<float> noise (std::uint32_t seed, int n, float amplitude = 0.5f);

// n samples of unit pulses every `period` samples (fractional periods rounded per pulse),
// the first at `first`.
std::vector<float> pulseTrain (double period, int n, int first = 0);

// The frequency in cycles per sample of a signal with one rising zero crossing per period,
// measured over y[from .. to) from its first and last rising crossings (interpolated).
double risingCrossingFrequency (const std::vector<float>& y, std::size_t from, std::size_t to);

// 1200 log2(measured / expected).
double centsBetween (double measured, double expected);

// Signal-to-noise ratio in dB of `actual` against `expected` over [from, to).
double snrDb (const std::vector<float>& expected, const std::vector<float>& actual, std::size_t from, std::size_t to);
} // namespace psolatest
