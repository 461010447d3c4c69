#pragma once

#include "bench/quality/PlanarAudio.h"

#include <vector>

namespace vendril::quality
{
/** A generated input and what is known about it. */
struct TestSignal
{
    PlanarAudio audio;

    /** Where each event of a percussive input starts, in seconds. */
    std::vector<double> onsetSeconds;

    /** Fundamental of a tonal input, in Hz. */
    double fundamentalHz = 0.0;
};

/** Makes the bench's stereo inputs. Every call gives the same samples (seeded noise). */
class TestSignals
{
public:
    /** Harmonics in each tone, amplitude 1/k. */
    static constexpr int toneHarmonics = 8;
    static constexpr double toneFundamentalHz = 220.0;
    static constexpr double leakToneFundamentalHz = 330.0;

    static constexpr double defaultDrumStartSeconds = 0.1;

    explicit TestSignals (double sampleRate);

    /** A steady 220 Hz tone of eight harmonics, the same in both channels. */
    TestSignal harmonicTone() const;

    /** Short decaying noise clicks every 250 ms in silence, the same in both channels. */
    TestSignal clickTrain() const;

    /** One bar of kick, snare and hi-hat on a 16th-note grid at 120 BPM, the same in both channels,
        the first kick at startSeconds (a pre-rendered loop starts with its first hit at 0). */
    TestSignal drumLoop (double startSeconds = defaultDrumStartSeconds) const;

    /** A 330 Hz harmonic tone in the left channel and digital silence in the right. */
    TestSignal leftOnlyTone() const;

private:
    int frames (double seconds) const;
    void addTone (float* out, int numFrames, double fundamentalHz, unsigned seed) const;

    double sampleRate;
};
} // namespace vendril::quality
