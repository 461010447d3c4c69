#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/V3EngineFactory.h"
#include "dsp/stretch/engines/v3/CKelvaneEffV3Core.h"
#include "dsp/stretch/engines/v3/CKelvaneProCore.h"
#include "dsp/stretch/engines/v3/CKelvaneProV3.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace
{
using v3test::blockFrames;

v3test::EnginePtr makePro (int channels, float stretch = 1.0f, float pitch = 1.0f)
{
    return v3test::makeEngine (v3EngineProV3, channels, blockFrames, stretch, pitch);
}

class ProV3Identity : public ::testing::TestWithParam<int>
{
};

constexpr double sampleRate = 44100.0;
constexpr double vowelF0 = 110.0;
constexpr double formants[] = { 800.0, 2400.0 };
// Half a bin of the splitter's 1024-point FFT at 44.1 kHz.
constexpr double halfSplitBin = sampleRate / 1024.0 / 2.0;

// Gaussian resonances over a floor 30 dB down: in dB the envelope is a parabola around each peak,
// so three harmonics locate a peak exactly.
double vowelEnvelope (double f)
{
    const auto peak = [f] (double centre, double gain) { return gain * std::exp (-(f - centre) * (f - centre) / (2.0 * 250.0 * 250.0)); };
    return peak (formants[0], 1.0) + peak (formants[1], 0.6) + 0.03;
}

std::vector<float> vowel (int frames)
{
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (int harmonic = 1; harmonic * vowelF0 < 8000.0; ++harmonic)
    {
        const double f = harmonic * vowelF0, gain = 0.1 * vowelEnvelope (f), phase = 0.7 * harmonic * harmonic;
        for (int n = 0; n < frames; ++n)
            x[static_cast<size_t> (n)] += static_cast<float> (gain * std::sin (2.0 * M_PI * f * n / sampleRate + phase));
    }
    return x;
}

// The amplitude of frequency f in x[from, from + length) under a Hann window.
double amplitudeAt (const std::vector<float>& x, size_t from, size_t length, double f)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (n) / static_cast<double> (length));
        const double angle = 2.0 * M_PI * f * static_cast<double> (n) / sampleRate;
        re += w * x[from + n] * std::cos (angle);
        im -= w * x[from + n] * std::sin (angle);
    }
    return std::hypot (re, im);
}

// The frequency of the strongest component within `range` Hz of `near`, to 0.01 Hz.
double refinePeak (const std::vector<float>& x, size_t from, size_t length, double near, double range)
{
    double best = near, bestAmplitude = -1.0;
    for (double step : { 1.0, 0.1, 0.01 })
    {
        const double centre = best;
        for (double f = centre - range; f <= centre + range; f += step)
            if (const double a = amplitudeAt (x, from, length, f); a > bestAmplitude)
            {
                bestAmplitude = a;
                best = f;
            }
        range = step;
    }
    return best;
}

// The peak of the envelope that the harmonics of f0 trace near `near`: a parabola in dB through
// the strongest harmonic there and its two neighbours.
double envelopePeak (const std::vector<float>& x, size_t from, size_t length, double f0, double near)
{
    const auto level = [&] (int harmonic) { return 20.0 * std::log10 (amplitudeAt (x, from, length, harmonic * f0)); };
    int strongest = 0;
    double strongestLevel = -1e9;
    for (int harmonic = static_cast<int> ((near - 500.0) / f0); harmonic * f0 <= near + 500.0; ++harmonic)
        if (harmonic >= 2 && level (harmonic) > strongestLevel)
        {
            strongestLevel = level (harmonic);
            strongest = harmonic;
        }
    const double a = level (strongest - 1), b = strongestLevel, c = level (strongest + 1);
    return f0 * (strongest + 0.5 * (a - c) / (a - 2.0 * b + c));
}

double cents (double f, double reference)
{
    return 1200.0 * std::log2 (f / reference);
}

struct FormantCase
{
    float pitch;
    float formant;
    double expectedF0;
    double envelopeScale; // where the output's formants lie, as a multiple of the input's
};

class ProV3Formant : public ::testing::TestWithParam<FormantCase>
{
};

TEST_P (ProV3Identity, ReproducesTheInputAlignedToTheSample)
{
    const int channels = GetParam();
    v3test::Channels input;
    for (int c = 0; c < channels; ++c)
        input.push_back (v3test::whiteNoise (44100, 21 + static_cast<std::uint32_t> (c)));
    auto engine = makePro (channels);
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    for (int c = 0; c < channels; ++c)
    {
        const auto& output = run.output[static_cast<size_t> (c)];
        EXPECT_GE (v3test::snrDb (input[static_cast<size_t> (c)], output, 0, 40000), 80.0) << "channel " << c;
        // One sample late or early is a poor match.
        EXPECT_LT (v3test::snrDb (input[static_cast<size_t> (c)], output, 1000, 40000, 1), 10.0) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Channels, ProV3Identity, ::testing::Values (1, 2));

TEST (ProV3Engine, LeftOnlyInputLeavesTheRightChannelSilent)
{
    for (const auto& [stretch, pitch] : { std::pair { 1.0f, 1.0f }, std::pair { 1.3f, 1.12f }, std::pair { 2.5f, 0.8f } })
    {
        auto engine = makePro (2, stretch, pitch);
        const v3test::Channels input { v3test::whiteNoise (44100, 11), std::vector<float> (44100, 0.0f) };
        const auto run = v3test::runEngine (*engine, input, blockFrames);
        const double left = v3test::rms (run.output[0], 0, run.output[0].size());
        const double right = v3test::rms (run.output[1], 0, run.output[1].size());
        EXPECT_GT (left, 0.1);
        EXPECT_LE (20.0 * std::log10 (std::max (right, 1e-30) / left), -100.0) << "stretch " << stretch << " pitch " << pitch;
    }
}

TEST_P (ProV3Formant, MovesTheEnvelopeAndKeepsTheHarmonics)
{
    const auto& c = GetParam();
    auto engine = makePro (1, 1.0f, c.pitch);
    ASSERT_EQ (engine->setFormantFactor (c.formant), DspStatus::ok);
    const v3test::Channels input { vowel (3 * 44100) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    const size_t from = 44100, length = 32768;
    const double f0 = refinePeak (run.output[0], from, length, 10.0 * c.expectedF0, 8.0) / 10.0;
    EXPECT_NEAR (cents (f0, c.expectedF0), 0.0, 3.0);
    for (const double formant : formants)
    {
        const double expected = formant * c.envelopeScale;
        EXPECT_NEAR (envelopePeak (run.output[0], from, length, f0, expected), expected, halfSplitBin) << "formant " << formant;
    }
}

// The envelope moves to formant / factor; at pitch 1.5 the factor 1.5 (the player's formant
// parameter 1 / 1.5, which it hands over as its reciprocal) keeps it where it was.
INSTANTIATE_TEST_SUITE_P (Factors, ProV3Formant,
                          ::testing::Values (FormantCase { 1.0f, 1.0f, vowelF0, 1.0 }, FormantCase { 1.0f, 1.25f, vowelF0, 1.0 / 1.25 },
                                             FormantCase { 1.0f, 0.8f, vowelF0, 1.0 / 0.8 },
                                             FormantCase { 1.5f, 1.5f, 1.5 * vowelF0, 1.0 },
                                             FormantCase { 1.5f, 1.0f, 1.5 * vowelF0, 1.5 }));

class V3Clicks : public ::testing::TestWithParam<std::tuple<int, float>>
{
};

// Each click comes out once: no copies of it after its own decay when stretched, or before it
// when compressed (both V3 types emitted them 4-40 dB under the click from the frames that still
// held it; 31-34 dB under it before some clicks at 0.75).
TEST_P (V3Clicks, EachClickIsEmittedOnce)
{
    const auto [type, stretch] = GetParam();
    auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, 1.0f);
    constexpr int period = 11025;
    const v3test::Channels input { v3test::noiseClicks (8 * period, period, period / 2) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    const auto spread = v3test::clickSpreadDb (run.output[0], static_cast<size_t> (static_cast<float> (period) * stretch),
                                               stretch > 1.0f ? v3test::Around::after : v3test::Around::before);
    EXPECT_GE (spread.size(), 6u);
    for (size_t i = 0; i < spread.size(); ++i)
        EXPECT_LT (spread[i], -36.0) << "click " << i;
}

INSTANTIATE_TEST_SUITE_P (TypesAndStretches, V3Clicks,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3), ::testing::Values (0.5f, 0.75f, 1.5f, 2.0f, 4.0f)));

class V3OpeningHit : public ::testing::TestWithParam<std::tuple<int, float>>
{
};

// A burst 150 samples into a stream falls into the stream's first frame: that frame places it
// where the stretch puts it, as every later one does, within half a millisecond. Left where the
// first frame held it, it landed (stretch - 1) x 150 samples off.
TEST_P (V3OpeningHit, LandsWhereTheStretchPutsIt)
{
    const auto [type, stretch] = GetParam();
    auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, 1.0f);
    constexpr int onset = 150;
    std::vector<float> burst (44100, 0.0f);
    for (int i = 0; i < 2000; ++i)
        burst[static_cast<size_t> (onset + i)] = 0.8f * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * i / sampleRate) * std::exp (-i / 400.0));
    const auto run = v3test::runEngine (*engine, { burst }, blockFrames);
    ASSERT_EQ (run.status, 0);
    const auto& output = run.output[0];
    float peak = 0.0f;
    for (const float x : output)
        peak = std::max (peak, std::fabs (x));
    const auto first = std::find_if (output.begin(), output.end(), [peak] (float x) { return std::fabs (x) > 0.1f * peak; });
    EXPECT_NEAR (static_cast<double> (first - output.begin()), stretch * (onset + 1.0), 0.0005 * sampleRate);
}

INSTANTIATE_TEST_SUITE_P (TypesAndStretches, V3OpeningHit,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3), ::testing::Values (0.5f, 2.0f, 3.0f)));

class V3SoftStart : public ::testing::TestWithParam<std::tuple<int, float>>
{
protected:
    static constexpr int edge = 882; // 20 ms

    static double levelDb (const std::vector<float>& x, long from, long length)
    {
        return 20.0 * std::log10 (v3test::rms (x, static_cast<size_t> (from), static_cast<size_t> (from + length)) + 1e-30);
    }

    // A 311 Hz tone with three overtones that swells out of `silence` frames of silence, its level
    // climbing linearly in dB from -60 dB to full over `rise` frames.
    static std::vector<float> swell (int silence, int rise)
    {
        std::vector<float> x (static_cast<size_t> (silence + 44100), 0.0f);
        for (int i = 0; i < 44100; ++i)
        {
            const double gain = std::pow (10.0, -3.0 * std::max (0.0, 1.0 - static_cast<double> (i) / rise));
            double tone = 0.0;
            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                tone += 0.25 / harmonic * std::sin (2.0 * M_PI * 311.0 * harmonic * i / sampleRate);
            x[static_cast<size_t> (silence + i)] = static_cast<float> (gain * tone);
        }
        return x;
    }
};

// A note that swells out of silence has its energy late in every frame it enters, so its regions
// are held; holding the silence before it muted it until its onset frame (its first 20 ms came out
// 12-46 dB under the input's). They follow the input's level at the corresponding place wherever
// the note starts in the frame grid; the vocoder resolves a start to its frames, hence 4 dB.
TEST_P (V3SoftStart, AToneSwellingOutOfSilenceKeepsItsLevelFromTheStart)
{
    const auto [type, stretch] = GetParam();
    for (const int rise : { 2205, 4410 })
        for (const int silence : { 0, 300, 1000, 2345 })
        {
            auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, 1.0f);
            const auto input = swell (silence, rise);
            const auto run = v3test::runEngine (*engine, { input }, blockFrames);
            ASSERT_EQ (run.status, 0);
            const double in = levelDb (input, silence, std::lround (edge / stretch));
            const double out = levelDb (run.output[0], std::lround (silence * stretch), edge);
            EXPECT_NEAR (out - in, 0.0, 4.0) << "rise " << rise << ", silence " << silence;
        }
}

// What a held region plays ends where the hit starts: a kick after silence still comes out of
// silence, 30-3 ms before it at least 30 dB under it.
TEST_P (V3SoftStart, AKickAfterSilenceStillComesOutOfSilence)
{
    const auto [type, stretch] = GetParam();
    for (const int onset : { 1500, 2345, 3000, 4100 })
    {
        auto engine = v3test::makeEngine (type, 1, blockFrames, stretch, 1.0f);
        const auto run = v3test::runEngine (*engine, { v3test::kicks (44100, 44100, onset) }, blockFrames);
        ASSERT_EQ (run.status, 0);
        const long at = std::lround (onset * stretch);
        const double before = levelDb (run.output[0], at - 1323, 1323 - 132);
        const double hit = levelDb (run.output[0], at - 44, 176);
        EXPECT_LT (before - hit, -30.0) << "onset " << onset;
    }
}

INSTANTIATE_TEST_SUITE_P (TypesAndStretches, V3SoftStart,
                          ::testing::Combine (::testing::Values (v3EngineProV3, v3EngineEfficientV3), ::testing::Values (0.75f, 1.5f, 2.0f)));

class V3RisingPitch : public ::testing::TestWithParam<int>
{
};

// A rising pitch resamples the vocoder's output faster: whatever it holds above the rate's half
// divided by the pitch must be gone, else it folds back into the band (an 18 kHz tone at pitch 1.5
// came back at 17.1 kHz: from Pro V3 louder than a 2 kHz tone beside it; from both types 3 dB under
// it at time factor 1, where the vocoder passed its frames through uncut).
TEST_P (V3RisingPitch, NothingAboveTheNewNyquistFoldsBack)
{
    constexpr float pitch = 1.5f;
    const int frames = 2 * 44100;
    auto tone = v3test::sine (frames, 2000.0, sampleRate, 0.3f);
    const auto high = v3test::sine (frames, 18000.0, sampleRate, 0.3f);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] += high[i];
    for (const float stretch : { 1.0f, 1.0f / pitch })
    {
        SCOPED_TRACE (stretch);
        auto engine = v3test::makeEngine (GetParam(), 1, blockFrames, stretch, pitch);
        const auto run = v3test::runEngine (*engine, { tone }, blockFrames);
        ASSERT_EQ (run.status, 0);
        const size_t from = 22050, length = 16384;
        const double wanted = amplitudeAt (run.output[0], from, length, 2000.0 * pitch);
        const double folded = amplitudeAt (run.output[0], from, length, sampleRate - 18000.0 * pitch);
        EXPECT_LT (20.0 * std::log10 (folded / wanted), -60.0);
    }
}

// The vocoder's band ends below the new Nyquist with a fade, not a sheer cut: a cut rang through
// each frame: 37-41 dB under a click in the 30 ms before it (42 dB and more with the fade).
TEST_P (V3RisingPitch, TheBandEdgeDoesNotRingAheadOfClicks)
{
    auto engine = v3test::makeEngine (GetParam(), 1, blockFrames, 1.0f, 1.5f);
    constexpr int period = 11025;
    const v3test::Channels input { v3test::noiseClicks (8 * period, period, period / 2) };
    const auto run = v3test::runEngine (*engine, input, blockFrames);
    ASSERT_EQ (run.status, 0);
    const auto spread = v3test::clickSpreadDb (run.output[0], period, v3test::Around::before);
    EXPECT_GE (spread.size(), 6u);
    for (size_t i = 0; i < spread.size(); ++i)
        EXPECT_LT (spread[i], -40.0) << "click " << i;
}

INSTANTIATE_TEST_SUITE_P (Types, V3RisingPitch, ::testing::Values (v3EngineProV3, v3EngineEfficientV3));

TEST (ProV3Engine, FormantFactorsThatAreNotPositiveFiniteNumbersAreRefused)
{
    auto engine = makePro (1);
    for (const float factor : { 0.0f, -0.8f, NAN, INFINITY })
        EXPECT_EQ (engine->setFormantFactor (factor), DspStatus::badArgument) << factor;
    EXPECT_EQ (engine->setFormantFactor (0.8f), DspStatus::ok);
}

class ProV3LongRun : public ::testing::TestWithParam<std::pair<float, float>>
{
};

// A minute of a harmonic tone: the output keeps the duration law (the input position that the
// engine reports, times the stretch, stays within one output hop of the frames delivered) and the
// pitch it wrote back, and no block is refused.
TEST_P (ProV3LongRun, KeepsDurationAndPitch)
{
    const auto [stretch, requestedPitch] = GetParam();
    CKelvaneProV3If* created = nullptr;
    ASSERT_EQ (makeV3Engine (&created, blockFrames, 1, 44100.0f, v3EngineProV3, 0.1f), DspStatus::ok);
    v3test::EnginePtr engine (created);
    float pitch = requestedPitch;
    ASSERT_EQ (engine->setStretchPitch (stretch, &pitch, false), DspStatus::ok);
    const CKelvaneCoreBase& core = dynamic_cast<CKelvaneProV3&> (*engine).getCore();
    const double outputHop = core.getOutputHop() / static_cast<double> (pitch);

    const double f0 = 196.0;
    const int frames = (vendril::test::sanitizedBuild ? 15 : 60) * 44100;
    std::vector<float> tone (static_cast<size_t> (frames), 0.0f);
    for (int harmonic = 1; harmonic <= 5; ++harmonic)
    {
        const auto partial = v3test::sine (frames, harmonic * f0, sampleRate, 0.3f / static_cast<float> (harmonic));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] += partial[i];
    }

    std::vector<float> output;
    std::vector<float> block (blockFrames);
    float* out[] = { block.data() };
    long position = 0;
    double worstDrift = 0.0;
    while (true)
    {
        const int need = engine->setOutputBlockSize (blockFrames);
        if (position + need > frames)
            break;
        float* in[] = { tone.data() + position };
        ASSERT_EQ (engine->process (in, need, out), DspStatus::ok) << "at input frame " << position;
        position += need;
        output.insert (output.end(), block.begin(), block.end());
        const double drift = static_cast<double> (output.size()) - stretch * static_cast<double> (engine->getInputPosition());
        if (output.size() > 44100)
            worstDrift = std::max (worstDrift, std::fabs (drift));
    }
    EXPECT_LE (worstDrift, outputHop);
    const size_t from = output.size() - 5 * 44100;
    const double found = refinePeak (output, from, 32768, 2.0 * f0 * pitch, 8.0) / 2.0;
    EXPECT_NEAR (cents (found, f0 * pitch), 0.0, 3.0);
}

// (4, 2) repeats analysis frames: stretch x pitch 8 is above one stage's largest factor.
INSTANTIATE_TEST_SUITE_P (Factors, ProV3LongRun, ::testing::Values (std::pair { 1.3f, 0.8f }, std::pair { 4.0f, 2.0f }));

class ProV3Alignment : public ::testing::TestWithParam<std::pair<float, float>>
{
};

// The latency skipped at the start puts a sharp onset where the stretch puts it, also where the
// inner vocoder's hop is shorter than the splitter's (time factors above 2.2).
TEST_P (ProV3Alignment, PutsAnOnsetWhereTheStretchPutsIt)
{
    const auto [stretch, pitch] = GetParam();
    auto engine = makePro (1, stretch, pitch);
    constexpr int onset = 20000;
    std::vector<float> burst (88200, 0.0f);
    for (int i = 0; i < 2000; ++i)
        burst[static_cast<size_t> (onset + i)] = 0.8f * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * i / sampleRate) * std::exp (-i / 400.0));
    const auto run = v3test::runEngine (*engine, { burst }, blockFrames);
    ASSERT_EQ (run.status, 0);
    const auto& output = run.output[0];
    float peak = 0.0f;
    for (const float x : output)
        peak = std::max (peak, std::fabs (x));
    const auto first = std::find_if (output.begin(), output.end(), [peak] (float x) { return std::fabs (x) > 0.1f * peak; });
    // The burst's first sample above a tenth of its peak is its second one.
    const double expected = stretch * (onset + 1.0);
    EXPECT_NEAR (static_cast<double> (first - output.begin()), expected, 0.002 * sampleRate);
}

INSTANTIATE_TEST_SUITE_P (Factors, ProV3Alignment,
                          ::testing::Values (std::pair { 0.5f, 1.0f }, std::pair { 1.0f, 1.0f }, std::pair { 1.5f, 1.0f },
                                             std::pair { 2.5f, 1.0f }, std::pair { 3.0f, 1.0f }, std::pair { 4.0f, 1.0f },
                                             std::pair { 2.0f, 1.5f }, std::pair { 4.0f, 2.0f }));

// The inner vocoder couples the channels: the option that makes it process them independently
// must reach it.
TEST (ProV3Engine, CoreOptionReachesTheVocoder)
{
    const v3test::Channels input { v3test::whiteNoise (30000, 51), v3test::sine (30000, 440.0, sampleRate) };
    auto coupled = makePro (2, 1.3f);
    auto independent = makePro (2, 1.3f);
    ASSERT_EQ (independent->setCoreOption (1), DspStatus::ok);
    const auto coupledRun = v3test::runEngine (*coupled, input, blockFrames);
    const auto independentRun = v3test::runEngine (*independent, input, blockFrames);
    EXPECT_NE (coupledRun.output, independentRun.output);
}

class ProV3UpperBand : public ::testing::TestWithParam<std::pair<float, float>>
{
};

// Above the crossover the vocoder takes a steady tone's bins from the PSOLA grains: every
// harmonic there keeps its level within 1 dB, so the grains arrive whole and aligned with the
// vocoder's frames (at (2, 0.9) they lose 0.8 dB at 4 kHz, where the vocoder alone loses none).
TEST_P (ProV3UpperBand, HarmonicsAboveTheCrossoverKeepTheirLevel)
{
    const auto [stretch, pitch] = GetParam();
    constexpr double f0 = 220.0;
    constexpr int harmonics = 30;
    const int frames = 3 * 44100;
    std::vector<float> tone (static_cast<size_t> (frames), 0.0f);
    for (int h = 1; h <= harmonics; ++h)
    {
        const auto partial = v3test::sine (frames, h * f0, sampleRate, 0.2f / static_cast<float> (h));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] += partial[i];
    }
    CKelvaneProV3If* created = nullptr;
    ASSERT_EQ (makeV3Engine (&created, blockFrames, 1, 44100.0f, v3EngineProV3, 0.1f), DspStatus::ok);
    v3test::EnginePtr engine (created);
    float realisedPitch = pitch;
    ASSERT_EQ (engine->setStretchPitch (stretch, &realisedPitch, false), DspStatus::ok);
    const auto& core = dynamic_cast<const CKelvaneProCore&> (dynamic_cast<CKelvaneProV3&> (*engine).getCore());
    const float* sideMask = core.getInnerCore().getVocoder().getSidePath().sideMask();

    std::vector<float> output, block (blockFrames);
    float* out[] = { block.data() };
    long position = 0, sideValues = 0, blocks = 0;
    for (int need = engine->setOutputBlockSize (blockFrames); position + need <= frames; need = engine->setOutputBlockSize (blockFrames))
    {
        float* in[] = { tone.data() + position };
        ASSERT_EQ (engine->process (in, need, out), DspStatus::ok);
        position += need;
        output.insert (output.end(), block.begin(), block.end());
        sideValues += std::count_if (sideMask, sideMask + 4096, [] (float m) { return m > 0.0f; });
        ++blocks;
    }
    // The packed values from the 1500 Hz crossover (bin 139) up to the vocoder's upper bin, which
    // a rising pitch lowers.
    const int upperBin = core.getInnerCore().getVocoder().getUpperBin();
    EXPECT_GT (sideValues / blocks, 2500 * (upperBin - 139) / (2048 - 139)) << "the side input is not in use";

    const size_t from = 44100, length = 16384;
    for (int h = 8; h <= 20; h += 2)
    {
        const double in = amplitudeAt (tone, from, length, h * f0);
        const double found = amplitudeAt (output, from, length, h * f0 * realisedPitch);
        EXPECT_NEAR (20.0 * std::log10 (found / in), 0.0, 1.0) << "harmonic " << h;
    }
}

INSTANTIATE_TEST_SUITE_P (Factors, ProV3UpperBand,
                          ::testing::Values (std::pair { 1.3f, 1.0f }, std::pair { 0.75f, 1.26f }, std::pair { 2.0f, 0.9f }));

// x through a fourth-order Butterworth high-pass at `hertz` (two second-order sections).
std::vector<float> highBand (std::vector<float> x, double hertz)
{
    const double w = 2.0 * M_PI * hertz / sampleRate, alpha = std::sin (w) / std::sqrt (2.0), c = std::cos (w), a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    for (int section = 0; section < 2; ++section)
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (float& v : x)
        {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = static_cast<float> (y);
        }
    }
    return x;
}

class ProV3HatsOverBass : public ::testing::TestWithParam<float>
{
protected:
    static constexpr int period = 9973; // a multiple of no hop
    static constexpr int hits = 10;
    static constexpr double crossover = 2000.0;
    static constexpr int kickLag = 1000;

    static int onset (int hit) { return period / 2 + hit * period; }

    // Hats (noise above 2 kHz, sharp attack, 30 ms decay), each followed 23 ms later by a kick,
    // over a bass line whose notes, alternately 55 and 73.4 Hz, swell in over 20 ms with each hat
    // and still sound when the next one starts.
    static std::vector<float> signal()
    {
        const int frames = period * (hits + 1);
        const auto noise = highBand (v3test::whiteNoise (frames, 17, 0.9f), crossover);
        auto x = v3test::kicks (frames, period, onset (0) + kickLag);
        for (int hit = 0; hit < hits; ++hit)
        {
            const double f = hit % 2 == 0 ? 55.0 : 73.4;
            for (int i = 0; i < period; ++i)
            {
                const auto n = static_cast<size_t> (onset (hit) + i);
                const double swell = std::min (1.0, i / 900.0) * std::exp (-i / 8000.0);
                x[n] += static_cast<float> (0.6 * swell * std::sin (2.0 * M_PI * f * i / sampleRate));
                if (i < period / 2)
                    x[n] += noise[n] * static_cast<float> (std::exp (-i / 1300.0));
            }
        }
        return x;
    }
};

// Each hat keeps its highs as the vocoder alone gives them, within 2 dB. Compressed, an onset in
// the low band a few frames after a hat made its frame take over the output from the hat's attack
// on, while that frame's steady bins above the crossover came from the PSOLA band, which stands in
// for the hop around the frame's centre only: two of the ten hats lost 4-6 dB of their highs at
// 0.5 and 0.75.
TEST_P (ProV3HatsOverBass, EachHatKeepsItsHighs)
{
    const float stretch = GetParam();
    const auto input = signal();
    auto pro = makePro (1, stretch);
    auto efficient = v3test::makeEngine (v3EngineEfficientV3, 1, blockFrames, stretch, 1.0f);
    const auto proRun = v3test::runEngine (*pro, { input }, blockFrames);
    const auto efficientRun = v3test::runEngine (*efficient, { input }, blockFrames);
    ASSERT_EQ (proRun.status, 0);
    ASSERT_EQ (efficientRun.status, 0);
    const auto proHigh = highBand (proRun.output[0], crossover);
    const auto efficientHigh = highBand (efficientRun.output[0], crossover);
    for (int hit = 0; hit < hits; ++hit)
    {
        const auto at = static_cast<size_t> (std::lround (stretch * static_cast<float> (onset (hit))));
        ASSERT_LT (at + 1024, std::min (proHigh.size(), efficientHigh.size()));
        const double own = v3test::rms (proHigh, at - 128, at + 1024), reference = v3test::rms (efficientHigh, at - 128, at + 1024);
        EXPECT_NEAR (20.0 * std::log10 (own / reference), 0.0, 2.0) << "hat " << hit;
    }
}

INSTANTIATE_TEST_SUITE_P (Stretches, ProV3HatsOverBass, ::testing::Values (0.5f, 0.75f, 1.33f, 2.0f));
} // namespace
