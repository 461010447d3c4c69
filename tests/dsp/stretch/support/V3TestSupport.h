#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CKelvaneProV3If;

// Signals, measures and a block runner shared by the tests of the V3 vocoder, cores and engine.
namespace v3test
{
using Channels = std::vector<std::vector<float>>;

/** The output block the engine tests drive the engines in. */
constexpr int blockFrames = 1024;

std::vector<float> whiteNoise (int frames, std::uint32_t seed, float amplitude = 0.5f);
std::vector<float> sine (int frames, double frequency, double sampleRate, float amplitude = 0.5f);
/** Clicks of `width` samples every `period` samples, the first at `first`. */
std::vector<float> clickTrain (int frames, int period, int first, int width = 8);
/** Noise bursts of 1.5 ms at 44.1 kHz decaying by e every 0.5 ms, every `period` samples, the
    first at `first`. */
std::vector<float> noiseClicks (int frames, int period, int first);
/** Kicks every `period` samples, the first at `first`: a pitched body gliding from 150 to 50 Hz
    and decaying by e every `bodyDecay` seconds under a noise burst decaying every 1 ms (44.1 kHz). */
std::vector<float> kicks (int frames, int period, int first, double bodyDecay = 0.04);

/** A hi-hat out of silence: white noise decaying by e every 30 ms from `first` on (44.1 kHz). */
std::vector<float> hat (int frames, int first);

/** A sound out of digital silence, compressed: a kick or a hat after `lead` samples of silence. */
struct OpeningCase
{
    bool kick;
    float stretch;
    int lead;
};
/** Kicks and hats at 0.5 and 0.75, after silences that are no multiple of a hop. */
std::vector<OpeningCase> openingCases();
/** The case's second of input. */
std::vector<float> openingSound (const OpeningCase& opening);

double rms (const std::vector<float>& x, std::size_t from, std::size_t to);
/** How far the level of an engine's output over its first 20 ms from where it first sounds
    (louder than 80 dB under its loudest) lies from what an ideal stretch plays there, in dB
    (44.1 kHz, no pitch shift). An ideal stretch plays there either the input's first 20 ms /
    stretch from where it first sounds (a varispeed) or its first 20 ms (an opening kept at the
    input's pace): 0 between those two readings, else the distance to the nearer one. */
double openingErrorDb (const std::vector<float>& input, const std::vector<float>& output, float stretch);
/** Kinks: samples whose second difference is more than 6 times the RMS of the second differences
    within 5 ms either side (the sample itself left out) and no more than 40 dB under the signal's
    sharpest, those within 2 ms of each other counted once (44.1 kHz). A steep rise that flattens
    within two samples, heard as a click. The first and last 5 ms only serve as context. Where
    each kink lies (its first sample). */
std::vector<std::size_t> findKinks (const std::vector<float>& x);
int countKinks (const std::vector<float>& x);
/** 10 log10 of signal power over error power, comparing x[from + offset ..) with reference[from ..). */
double snrDb (const std::vector<float>& reference, const std::vector<float>& x, std::size_t from, std::size_t to,
              long offset = 0);
/** Sample positions where the short-time energy (over `window` samples) rises above `factor`
    times its running floor; rises closer than `minGap` count once. */
std::vector<long> findOnsets (const std::vector<float>& x, int window, double factor, long minGap);
enum class Around
{
    after, // 3-60 ms after the loudest millisecond
    before // 30-3 ms before it
};

/** For clicks `period` samples apart in x (from a quarter period on): per period, the energy on
    one side of the loudest millisecond against the energy from 1 ms before it to 3 ms after it,
    in dB (44.1 kHz). */
std::vector<double> clickSpreadDb (const std::vector<float>& x, std::size_t period, Around side);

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

/** runEngine for any engine with the block interface (setOutputBlockSize, process, flush), the
    Pro family's included. */
template <typename Engine>
EngineRun runBlocks (Engine& engine, const Channels& input, int blockSize)
{
    EngineRun run;
    const std::size_t channels = input.size();
    const int frames = static_cast<int> (input[0].size());
    run.output.assign (channels, {});
    Channels block (channels, std::vector<float> (static_cast<std::size_t> (blockSize)));
    std::vector<float*> out (channels);
    std::vector<float*> in (channels);
    for (std::size_t c = 0; c < channels; ++c)
        out[c] = block[c].data();
    int position = 0;
    while (true)
    {
        const int need = engine.setOutputBlockSize (blockSize);
        if (need < 0 || position + need > frames)
            break;
        for (std::size_t c = 0; c < channels; ++c)
            in[c] = const_cast<float*> (input[c].data()) + position;
        const int status = engine.process (in.data(), need, out.data());
        if (status != 0)
        {
            run.status = status;
            return run;
        }
        run.blockNeeds.push_back (need);
        position += need;
        for (std::size_t c = 0; c < channels; ++c)
            run.output[c].insert (run.output[c].end(), block[c].begin(), block[c].end());
    }
    for (int guard = 0; guard < 100000; ++guard)
    {
        const int flushed = engine.flush (out.data());
        if (flushed < 0)
            break;
        for (std::size_t c = 0; c < channels; ++c)
            run.output[c].insert (run.output[c].end(), block[c].begin(), block[c].begin() + flushed);
    }
    return run;
}
} // namespace v3test
