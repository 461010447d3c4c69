/*
 * Generates repeatable test signals, measures engine output by level, click spread, kinks, onsets
 * and SNR, and creates V3 engines with their factors set. The noise-based generators draw from a
 * seeded random source, so a test sees the same samples on each run. The level and click measures
 * rest on rms, which cuts its range at the end of the signal, so their windows may reach past it.
 */
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/CKelvaneProV3If.h"
#include "dsp/stretch/engines/V3EngineFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace v3test
{
std::vector<float> whiteNoise (int frames, std::uint32_t seed, float amplitude)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> x (static_cast<size_t> (frames));
    for (auto& v : x)
        v = uniform (random);
    return x;
}

std::vector<float> sine (int frames, double frequency, double sampleRate, float amplitude)
{
    std::vector<float> x (static_cast<size_t> (frames));
    const double step = twoPi<double> * frequency / sampleRate;
    for (int i = 0; i < frames; ++i)
        x[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (step * i));
    return x;
}

std::vector<float> clickTrain (int frames, int period, int first, int width)
{
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    // The sign alternates while the level falls linearly: a width of 4 gives 0.8, -0.6, 0.4, -0.2.
    // A click that reaches the end of the signal is cut off.
    for (int start = first; start < frames; start += period)
        for (int i = 0; i < width && start + i < frames; ++i)
            x[static_cast<size_t> (start + i)] = (i % 2 == 0 ? 0.8f : -0.8f) * (1.0f - static_cast<float> (i) / width);
    return x;
}

std::vector<float> noiseClicks (int frames, int period, int first)
{
    constexpr int clickLength = 66;
    // One noise signal spans the whole length and each click takes its own stretch of it, so the
    // clicks differ in waveform. The decay leaves about 6 % of the level at the last of the 66
    // samples.
    const auto noise = whiteNoise (frames, 9, 0.9f);
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (int start = first; start < frames; start += period)
        for (int i = 0; i < clickLength && start + i < frames; ++i)
            x[static_cast<size_t> (start + i)] = noise[static_cast<size_t> (start + i)] * std::exp (-static_cast<float> (i) / 23.0f);
    return x;
}

std::vector<float> kicks (int frames, int period, int first, double bodyDecay)
{
    constexpr double rate = 44100.0;
    const auto noise = whiteNoise (frames, 5);
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (int start = first; start < frames; start += period)
    {
        double phase = 0.0;
        for (int i = start; i < std::min (start + period, frames); ++i)
        {
            const double t = (i - start) / rate;
            // The frequency glides from 150 Hz towards 50 Hz, so the phase is summed sample by
            // sample; multiplying the current frequency by t would give a different pitch curve.
            // The phase restarts with each kick.
            phase += twoPi<double> * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
            x[static_cast<size_t> (i)] = static_cast<float> (0.9 * std::exp (-t / bodyDecay) * std::sin (phase)
                                                             + 0.3 * noise[static_cast<size_t> (i)] * std::exp (-t / 0.001));
        }
    }
    return x;
}

std::vector<float> hat (int frames, int first)
{
    auto x = whiteNoise (frames, 3, 0.5f);
    for (int i = 0; i < frames; ++i)
        x[static_cast<size_t> (i)] *= i < first ? 0.0f : std::exp (-static_cast<float> (i - first) / (0.03f * 44100.0f));
    return x;
}

std::vector<OpeningCase> openingCases()
{
    return { { true, 0.5f, 3000 }, { true, 0.75f, 5171 }, { false, 0.5f, 5171 }, { false, 0.75f, 3000 } };
}

std::vector<float> openingSound (const OpeningCase& opening)
{
    constexpr int frames = 44100;
    // A period as long as the signal leaves room for just one kick.
    return opening.kick ? kicks (frames, frames, opening.lead) : hat (frames, opening.lead);
}

double openingErrorDb (const std::vector<float>& input, const std::vector<float>& output, float stretch)
{
    // The start of the sound is the first sample above 1/10000 of the peak (-80 dB), so faint
    // residue before the attack does not count. A silent signal gives its own length.
    const auto firstSound = [] (const std::vector<float>& v) {
        float loudest = 0.0f;
        for (const float s : v)
            loudest = std::max (loudest, std::abs (s));
        return static_cast<size_t> (std::find_if (v.begin(), v.end(), [&] (float s) { return std::abs (s) > 1.0e-4f * loudest; }) - v.begin());
    };
    constexpr size_t window = 882; // 20 ms
    const size_t inStart = firstSound (input), outStart = firstSound (output);
    // Two input levels serve as references: the input that 20 ms of output covers when time is
    // stretched evenly (1764 frames at stretch 0.5), and the first 20 ms at the input's own pace
    // (882 frames).
    const double varispeed = rms (input, inStart, inStart + static_cast<size_t> (window / stretch));
    const double inputPace = rms (input, inStart, inStart + window);
    const double out = rms (output, outStart, outStart + window);
    const double below = 20.0 * std::log10 (out / std::min (varispeed, inputPace));
    const double above = 20.0 * std::log10 (out / std::max (varispeed, inputPace));
    // A level between the references counts as no error. With references at -20 and -17 dB, an
    // output at -18 dB gives 0, one at -22 dB gives -2 and one at -15 dB gives 2.
    return below < 0.0 ? below : std::max (above, 0.0);
}

std::vector<double> clickSpreadDb (const std::vector<float>& x, std::size_t period, Around side)
{
    constexpr std::size_t millisecond = 44;
    const auto energy = [&x] (std::size_t from, std::size_t to) {
        const double level = rms (x, from, to);
        return level * level * static_cast<double> (to - from);
    };
    std::vector<double> spread;
    // Segments begin a quarter period in, so a click near a multiple of the period lies inside its
    // segment instead of being split between two.
    for (std::size_t segment = period / 4; segment + period <= x.size(); segment += period)
    {
        std::size_t loudest = segment;
        for (std::size_t at = segment; at + millisecond < segment + period; at += 4)
            if (energy (at, at + millisecond) > energy (loudest, loudest + millisecond))
                loudest = at;
        // The 3 ms next to the loudest window are left out, so the click itself does not count as
        // spread. The min keeps the unsigned start from wrapping when fewer than 30 ms precede the
        // click.
        const double outside = side == Around::after ? energy (loudest + 3 * millisecond, loudest + 60 * millisecond)
                                                     : energy (loudest - std::min (loudest, 30 * millisecond), loudest - 3 * millisecond);
        spread.push_back (10.0 * std::log10 (outside / energy (loudest - millisecond, loudest + 3 * millisecond)));
    }
    return spread;
}

double rms (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    // The clamp makes the mean cover just the samples that exist; a range left empty by it returns
    // 0.
    to = std::min (to, x.size());
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return to > from ? std::sqrt (sum / static_cast<double> (to - from)) : 0.0;
}

std::vector<std::size_t> findKinks (const std::vector<float>& x)
{
    const size_t half = 220, merge = 88;
    std::vector<double> bend (x.size(), 0.0);
    // The second difference is 0 on a straight line and grows where the slope jumps: samples 0, 0,
    // 1 give 1.
    for (size_t n = 1; n + 1 < x.size(); ++n)
        bend[n] = std::abs (static_cast<double> (x[n + 1]) - 2.0 * x[n] + x[n - 1]);
    // The gate at 1 % of the largest bend keeps tiny bends in near silence from counting. The
    // signal must hold at least one sample, because the maximum is dereferenced.
    const double gate = 0.01 * *std::max_element (bend.begin(), bend.end());
    std::vector<std::size_t> kinks;
    size_t last = 0;
    for (size_t n = half; n + half < x.size(); ++n)
    {
        // A kink must exceed six times the RMS bend of its 440 neighbours. Its own bend is left
        // out, as it would raise the threshold it is tested against.
        double context = 0.0;
        for (size_t i = n - half; i <= n + half; ++i)
            context += i == n ? 0.0 : bend[i] * bend[i];
        if (bend[n] < gate || bend[n] <= 6.0 * std::sqrt (context / (2 * half)))
            continue;
        if (kinks.empty() || n - last > merge)
            kinks.push_back (n);
        // The position moves on for merged hits too, so a chain counts once: hits at 1000, 1060
        // and 1140 give one kink at 1000, though the last is more than 88 samples from it.
        last = n;
    }
    return kinks;
}

int countKinks (const std::vector<float>& x)
{
    return static_cast<int> (findKinks (x).size());
}

double snrDb (const std::vector<float>& reference, const std::vector<float>& x, std::size_t from, std::size_t to,
              long offset)
{
    double signal = 0.0, error = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        // Reference sample i is compared with x at i + offset, so a positive offset makes up for a
        // delay in x. Pairs outside either signal count in neither sum.
        const long j = static_cast<long> (i) + offset;
        if (j < 0 || static_cast<std::size_t> (j) >= x.size() || i >= reference.size())
            continue;
        const double d = static_cast<double> (x[static_cast<size_t> (j)]) - reference[i];
        signal += static_cast<double> (reference[i]) * reference[i];
        error += d * d;
    }
    return 10.0 * std::log10 (signal / std::max (error, 1e-300));
}

std::vector<long> findOnsets (const std::vector<float>& x, int window, double factor, long minGap)
{
    std::vector<long> onsets;
    double floor = 1e-6;
    // This start value lets a window at position 0 pass the gap test.
    long last = -minGap - 1;
    for (std::size_t start = 0; start + static_cast<size_t> (window) <= x.size(); start += static_cast<size_t> (window))
    {
        double energy = 0.0;
        for (int i = 0; i < window; ++i)
            energy += static_cast<double> (x[start + static_cast<size_t> (i)]) * x[start + static_cast<size_t> (i)];
        energy /= window;
        if (energy > factor * floor && static_cast<long> (start) - last > minGap)
        {
            onsets.push_back (static_cast<long> (start));
            last = static_cast<long> (start);
        }
        // The floor follows the energy only after the test, so a window is judged against what
        // came before it. From a floor of 0.01, an energy of 0.11 raises it to 0.04; a sustained
        // sound thus soon stops looking like an onset.
        floor = std::max (1e-6, 0.7 * floor + 0.3 * energy);
    }
    return onsets;
}

void EngineDeleter::operator() (CKelvaneProV3If* engine) const
{
    destroyV3Engine (engine);
}

EnginePtr makeEngine (int type, int channels, int blockSize, float stretch, float pitch)
{
    CKelvaneProV3If* engine = nullptr;
    EXPECT_EQ (makeV3Engine (&engine, blockSize, channels, 44100.0f, type, 0.1f), DspStatus::ok);
    // EXPECT_EQ records a failure without leaving the function, so a null engine must be skipped
    // here; the caller then receives an empty pointer.
    if (engine != nullptr)
    {
        // The setter takes the pitch by pointer; it gets the address of the local parameter, so
        // the caller's value stays untouched.
        EXPECT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    }
    return EnginePtr (engine);
}

EngineRun runEngine (CKelvaneProV3If& engine, const Channels& input, int blockSize)
{
    return runBlocks (engine, input, blockSize);
}
} // namespace v3test
