#pragma once

#include "dsp/stretch/splitter/SpectralBandSplitter.h"
#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"

#include <utility>

namespace psolatest
{
/** Feeds every channel of `input` to a splitter in blocks of blockFrames and returns its two bands
    (each the concatenation of what every call wrote). */
std::pair<Channels, Channels> runSplitter (SpectralBandSplitter& splitter, const Channels& input, int blockFrames);

/** The level of y[from .. to) in dB relative to full scale (RMS 1). */
double rmsDb (const std::vector<float>& y, std::size_t from, std::size_t to);
} // namespace psolatest
