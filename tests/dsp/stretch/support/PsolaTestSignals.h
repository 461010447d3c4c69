#pragma once

#include <cstddef>
#include <vector>

// Signals and measurements for the tests of the PSOLA and spectral building blocks (noise, sines
// and SNR come from V3TestSupport).
namespace psolatest
{
/** n samples of unit pulses every `period` samples (fractional periods rounded per pulse),
    the first at `first`. */
std::vector<float> pulseTrain (double period, int n, int first = 0);

/** n samples of 220 Hz at 44.1 kHz with eight harmonics falling by 1 / h (peak under 0.14). */
std::vector<float> harmonicTone (int n);

/** The frequency in cycles per sample of a signal with one rising zero crossing per period,
    measured over y[from .. to) from its first and last rising crossings (interpolated). */
double risingCrossingFrequency (const std::vector<float>& y, std::size_t from, std::size_t to);

/** 1200 log2(measured / expected). */
double centsBetween (double measured, double expected);
} // namespace psolatest
