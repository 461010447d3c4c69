#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CKelvaneProV3If;

// Signals, measures and a block runner shared by the tests of the V3 vocoder, cores and engine.
namespace v3test
{
using Channels = std::vector<std::vector<float>>;

std::vector<float> whiteNoise (int frames, std::uint32_t seed, float amplitude = 0.5f);
std::vector<float> sine (int frames, double frequency, double sampleRate, float amplitude = 0.5f);
/** Clicks of `width` samples every `period` samples, the first at `first`. */
std::vector<float> clickTrain (int frames, int period, int first, int width = 8);

double rms (const std::vector<float>& x, std::size_t from, std::size_t to);
/** 10 log10 of signal power over error power, comparing x[from + offset ..) with reference[from ..). */
double snrDb (const std::vector<float>& reference, const std::vector<float>& x, std::size_t from, std::size_t to,
              long offset = 0);
/** Sample positions where the short-time energy (over `window` samples) rises above `factor`
    times its running floor; rises closer than `minGap` count once. */
std::vector<long> findOnsets (const std::vector<float>& x, int window, double factor, long minGap);

/** Everything an engine produced for a whole signal. */
struct EngineRun
{
    Channels output;
    std::vector<int> blockNeeds; // frames each process call was asked for
    int status = 0; // first non-zero status of process, 0 when none
};

struct EngineDeleter
{
    void operator() (CKelvaneProV3If* engine) const;
};
using EnginePtr = std::unique_ptr<CKelvaneProV3If, EngineDeleter>;

/** A V3 engine of `type` at 44.1 kHz with the player's minimum factor 0.1 and the factors set
    (stretch exact); creation and factors are checked with gtest expectations. */
EnginePtr makeEngine (int type, int channels, int blockSize, float stretch = 1.0f, float pitch = 1.0f);

/** Feeds `input` through `engine` in output blocks of blockSize frames (each process gets exactly
    the need), then flushes until -1. */
EngineRun runEngine (CKelvaneProV3If& engine, const Channels& input, int blockSize);
} // namespace v3test
