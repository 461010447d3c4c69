/*
 * Synthesises repeatable test inputs together with the facts a measurement can check them against:
 * onset times for percussion, a fundamental for tones. Each builder sizes its buffer from seconds,
 * writes channel 0 and, except for the left-only tone, copies that channel to the others. Each
 * also seeds its own generator at a different offset from one configured seed, so the order in
 * which signals are made does not change their samples.
 */
#include "bench/quality/TestSignals.h"

#include "bench/quality/BenchConfig.h"
#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vendril::quality
{
namespace
{
/** Uniform noise in [-1, 1) from the standard Mersenne Twister, so the samples do not depend
        on the library's distribution classes. */
class Noise
{
public:
    explicit Noise (unsigned seed) : generator (seed) {}
    // The generator yields 32-bit integers, and dividing by 2^31 maps them to [0, 2): 0 becomes
    // -1, 2147483648 becomes 0 and the largest value lands just below 1.
    double next() { return static_cast<double> (generator()) / 2147483648.0 - 1.0; }

private:
    std::mt19937 generator;
};

void copyLeftToOthers (PlanarAudio& audio)
{
    for (int c = 1; c < audio.getNumChannels(); ++c)
        std::copy_n (audio.channel (0), audio.getNumFrames(), audio.channel (c));
}

enum class Drum
{
    kick,
    snare,
    hat
};
} // namespace

TestSignals::TestSignals (double rate)
    : sampleRate (rate)
{
}

int TestSignals::frames (double seconds) const
{
    return static_cast<int> (std::lround (seconds * sampleRate));
}

// Adds to what the buffer already holds, one harmonic per pass. Each harmonic draws its starting
// phase from the seed, so their peaks do not all line up.
void TestSignals::addTone (float* out, int numFrames, double fundamentalHz, unsigned seed) const
{
    Noise phases (seed);
    const int fade = frames (0.02);
    for (int k = 1; k <= toneHarmonics; ++k)
    {
        const double phase = twoPi<double> * phases.next();
        const double step = twoPi<double> * fundamentalHz * k / sampleRate;
        for (int i = 0; i < numFrames; ++i)
        {
            // Linear ramps over the first and last 20 ms (882 frames at 44100 Hz) take the tone
            // from and to exactly zero, so its ends make no click that could pass for an onset.
            const double edge = std::min ({ 1.0, static_cast<double> (i) / fade, static_cast<double> (numFrames - 1 - i) / fade });
            // The 1/k amplitudes of eight harmonics sum to about 2.72, so the peak stays below 0.3
            // x 2.72 = 0.82 whatever the phases.
            out[i] += static_cast<float> (0.3 / k * edge * std::sin (phase + step * i));
        }
    }
}

TestSignal TestSignals::harmonicTone() const
{
    TestSignal signal;
    signal.audio = PlanarAudio (BenchConfig::channels, frames (2.5));
    addTone (signal.audio.channel (0), signal.audio.getNumFrames(), toneFundamentalHz, BenchConfig::signalSeed);
    copyLeftToOthers (signal.audio);
    signal.fundamentalHz = toneFundamentalHz;
    return signal;
}

TestSignal TestSignals::leftOnlyTone() const
{
    TestSignal signal;
    signal.audio = PlanarAudio (BenchConfig::channels, frames (1.5));
    addTone (signal.audio.channel (0), signal.audio.getNumFrames(), leakToneFundamentalHz, BenchConfig::signalSeed + 1);
    signal.fundamentalHz = leakToneFundamentalHz;
    return signal;
}

TestSignal TestSignals::clickTrain() const
{
    TestSignal signal;
    signal.audio = PlanarAudio (BenchConfig::channels, frames (3.0));
    Noise noise (BenchConfig::signalSeed + 2);
    float* out = signal.audio.channel (0);
    const int clickLength = frames (0.0015);

    // Gives twelve clicks, at 0.1, 0.35 and so on up to 2.85 s; the bound keeps the last one well
    // inside the 3 s buffer.
    for (double start = 0.1; start < 2.9; start += 0.25)
    {
        signal.onsetSeconds.push_back (start);
        const int first = frames (start);
        // The decay is tied to the click's length, so a click ends at about exp (-1 / 0.35) = 6%
        // of its starting level. The noise runs on from click to click, so no two are copies.
        for (int i = 0; i < clickLength; ++i)
            out[first + i] = static_cast<float> (0.9 * noise.next() * std::exp (-i / (0.35 * clickLength)));
    }
    copyLeftToOthers (signal.audio);
    return signal;
}

TestSignal TestSignals::drumLoop (double startSeconds) const
{
    constexpr double stepSeconds = 0.125; // 16th notes at 120 BPM
    const std::vector<std::pair<int, Drum>> pattern {
        { 0, Drum::kick },
        { 2, Drum::hat },
        { 4, Drum::snare },
        { 6, Drum::hat },
        { 7, Drum::kick },
        { 8, Drum::hat },
        { 10, Drum::kick },
        { 12, Drum::snare },
        { 14, Drum::hat },
        { 15, Drum::hat },
    };

    TestSignal signal;
    // The 0.3 s after the bar leaves room for the last hit: step 15 starts 1.875 s into the loop
    // and rings for 0.25 s, ending before the 2.3 s mark.
    signal.audio = PlanarAudio (BenchConfig::channels, frames (startSeconds + 16 * stepSeconds + 0.3));
    Noise noise (BenchConfig::signalSeed + 3);
    float* out = signal.audio.channel (0);
    const int total = signal.audio.getNumFrames();

    for (const auto& [step, drum] : pattern)
    {
        const double onset = startSeconds + step * stepSeconds;
        signal.onsetSeconds.push_back (onset);
        const int first = frames (onset);
        const int length = std::min (frames (0.25), total - first);
        double phase = 0.0;
        double previousNoise = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            const double white = noise.next();
            double value = 0.0;
            switch (drum)
            {
                case Drum::kick:
                    // The pitch falls from 150 Hz towards 50 Hz, passing about 87 Hz at 30 ms.
                    // Because the frequency changes with every sample, the phase has to be
                    // accumulated; computing it as frequency x t would bend the sweep.
                    phase += twoPi<double> * (50.0 + 100.0 * std::exp (-t / 0.03)) / sampleRate;
                    value = 0.9 * std::exp (-t / 0.04) * std::sin (phase) + 0.3 * white * std::exp (-t / 0.001);
                    break;
                case Drum::snare:
                    value = 0.5 * white * std::exp (-t / 0.05) + 0.4 * std::sin (twoPi<double> * 185.0 * t) * std::exp (-t / 0.03);
                    break;
                case Drum::hat:
                    // Subtracting the previous noise sample weakens the low frequencies, which
                    // leaves the hat bright.
                    value = 0.4 * (white - previousNoise) * std::exp (-t / 0.015);
                    break;
            }
            previousNoise = white;
            // Added rather than assigned because hits overlap: steps 6 and 7 start 0.125 s apart,
            // but each lasts 0.25 s.
            out[first + i] += static_cast<float> (value);
        }
    }
    copyLeftToOthers (signal.audio);
    return signal;
}
} // namespace vendril::quality
