#include "tests/dsp/stretch/support/EngineContract.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"

#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Stationary sounds keep their level through a stretch or a shift: noise (white below 11 kHz,
// pink), whose stretched frames add in power, and a harmonic tone, whose frames add in phase and
// must not come out louder for it.
namespace stationarylevel
{
constexpr double sampleRate = 44100.0;
constexpr int streamFrames = 66150; // 1.5 s
constexpr double measuredFrom = 0.4, measuredTo = 1.3; // seconds of input, clear of both ends
// Each channel's own noise, with phases of its own: each channel keeps its own level.
constexpr double noiseToleranceDb = 0.8;
// Pro V3 takes its steady bins above 1.5 kHz from PSOLA, whose crossfades keep the power of noise.
constexpr double proV3NoiseToleranceDb = 0.4;
constexpr double toneToleranceDb = 0.1;

enum class Sound
{
    whiteNoise,
    pinkNoise,
    tone
};

/** A second-order low-pass section (bilinear transform). */
struct LowPass
{
    LowPass (double frequency, double q)
    {
        const double w = twoPi<double> * frequency / sampleRate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        b0 = b2 = (1.0 - c) / 2.0 / a0;
        b1 = (1.0 - c) / a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double run (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
};

v3test::Channels makeSound (Sound sound)
{
    v3test::Channels x (2, std::vector<float> (streamFrames));
    for (size_t c = 0; c < x.size(); ++c)
    {
        std::mt19937 random (static_cast<unsigned> (11 + c));
        std::normal_distribution<double> gauss (0.0, 1.0);
        // Fourth-order Butterworth at 11 kHz: a shift up by 7 semitones keeps all of it.
        LowPass first (11000.0, 0.5412), second (11000.0, 1.3066);
        double pink[7] = {};
        for (int i = 0; i < streamFrames; ++i)
        {
            const double w = gauss (random);
            double value = 0.0;
            switch (sound)
            {
                case Sound::whiteNoise:
                    value = 0.15 * second.run (first.run (w));
                    break;
                case Sound::pinkNoise: // Kellet's filter: -3 dB per octave within 0.05 dB
                    pink[0] = 0.99886 * pink[0] + w * 0.0555179;
                    pink[1] = 0.99332 * pink[1] + w * 0.0750759;
                    pink[2] = 0.96900 * pink[2] + w * 0.1538520;
                    pink[3] = 0.86650 * pink[3] + w * 0.3104856;
                    pink[4] = 0.55000 * pink[4] + w * 0.5329522;
                    pink[5] = -0.7616 * pink[5] - w * 0.0168980;
                    value = 0.04 * second.run (first.run (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362));
                    pink[6] = w * 0.115926;
                    break;
                case Sound::tone:
                    for (int h = 1; h <= 8; ++h)
                        value += 0.05 / h * std::sin (twoPi<double> * 220.0 * h * i / sampleRate + 0.7 * h + static_cast<double> (c));
                    break;
            }
            x[c][static_cast<size_t> (i)] = static_cast<float> (value);
        }
    }
    return x;
}

struct LevelCase
{
    std::string engine;
    Sound sound;
    float stretch;
    float semitones;
    double noiseTolerance;
};

void PrintTo (const LevelCase& c, std::ostream* os)
{
    *os << c.engine << " sound " << static_cast<int> (c.sound) << " x" << c.stretch << " " << c.semitones << " st";
}

class EngineStationaryLevel : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (EngineStationaryLevel, KeepsTheInputsLevel)
{
    const auto& c = GetParam();
    const auto input = makeSound (c.sound);
    const auto output = enginecontract::renderByName (c.engine, input, c.stretch, c.semitones);
    ASSERT_EQ (output.size(), input.size());
    const auto at = [] (double seconds, double stretch) { return static_cast<size_t> (seconds * sampleRate * stretch); };
    const double tolerance = c.sound == Sound::tone ? toneToleranceDb : c.noiseTolerance;
    for (size_t ch = 0; ch < input.size(); ++ch)
    {
        ASSERT_GE (output[ch].size(), at (measuredTo, c.stretch));
        const double in = v3test::rms (input[ch], at (measuredFrom, 1.0), at (measuredTo, 1.0));
        const double out = v3test::rms (output[ch], at (measuredFrom, c.stretch), at (measuredTo, c.stretch));
        EXPECT_NEAR (20.0 * std::log10 (out / in), 0.0, tolerance) << "channel " << ch;
    }
}

std::vector<LevelCase> levelCases()
{
    std::vector<LevelCase> cases;
    struct EngineSounds
    {
        std::string engine;
        std::vector<Sound> sounds;
        double noiseTolerance;
    };
    const std::vector<EngineSounds> engines { { "EfficientV3", { Sound::whiteNoise, Sound::pinkNoise, Sound::tone }, noiseToleranceDb },
                                              { "ProV3", { Sound::whiteNoise, Sound::pinkNoise, Sound::tone }, proV3NoiseToleranceDb },
                                              { "Efficient", { Sound::whiteNoise, Sound::pinkNoise, Sound::tone }, noiseToleranceDb },
                                              { "MobileV3", { Sound::whiteNoise, Sound::pinkNoise, Sound::tone }, noiseToleranceDb } };
    for (const auto& [engine, sounds, noiseTolerance] : engines)
        for (const Sound sound : sounds)
            for (const auto& [stretch, semitones] : { std::pair { 0.5f, 0.0f }, { 0.75f, 0.0f }, { 1.33f, 0.0f }, { 2.0f, 0.0f }, { 1.0f, 7.0f }, { 1.0f, -7.0f } })
                cases.push_back ({ engine, sound, stretch, semitones, noiseTolerance });
    return cases;
}

std::string levelCaseName (const ::testing::TestParamInfo<LevelCase>& info)
{
    static const char* const sounds[] = { "White", "Pink", "Tone" };
    const auto& c = info.param;
    auto number = [] (float v) { return std::to_string (static_cast<int> (std::lround (std::abs (v) * 100.0f))); };
    return c.engine + sounds[static_cast<int> (c.sound)] + "X" + number (c.stretch) + (c.semitones < 0.0f ? "Down" : "Up") + number (c.semitones);
}

INSTANTIATE_TEST_SUITE_P (Vocoders, EngineStationaryLevel, ::testing::ValuesIn (levelCases()), levelCaseName);
} // namespace stationarylevel

// Noise that decays after each hit (a hi-hat, a snare's tail) keeps its level through the
// multichannel vocoder: the frames that carry a decay add in power like steady noise, and a hit
// comes every few frames. In "Pro" the decay is measured where it belongs, so its two bands must
// also put it there.
namespace decaylevel
{
constexpr double sampleRate = 44100.0;
constexpr int streamFrames = 66150; // 1.5 s
constexpr int burstPeriod = 11025; // a hit every 250 ms
constexpr int firstBurst = 2000;
constexpr double decaySeconds = 0.025; // time constant of the noise's amplitude after a hit
// Where each decay is measured, after its hit (seconds of input): clear of the hit's own frames
// and before the decay sinks 40 dB.
constexpr double decayFrom = 0.03, decayTo = 0.11;
constexpr int firstMeasuredBurst = 2, lastMeasuredBurst = 5; // clear of the stream's ends
// Compressed to half, a decay of 25 ms is smeared over frames of some 90 ms, whose tails keep more
// of it than the input's: "Pro" comes out a dB above the input's level there.
constexpr double toleranceDb = 1.1;

v3test::Channels makeBursts()
{
    v3test::Channels x (2, std::vector<float> (streamFrames));
    for (size_t c = 0; c < x.size(); ++c)
    {
        std::mt19937 random (static_cast<unsigned> (23 + c));
        std::normal_distribution<double> gauss (0.0, 1.0);
        // Below 11 kHz, as the steady noise above: a shift up keeps all of it.
        stationarylevel::LowPass first (11000.0, 0.5412), second (11000.0, 1.3066);
        for (int i = firstBurst; i < streamFrames; ++i)
        {
            const double age = ((i - firstBurst) % burstPeriod) / sampleRate;
            x[c][static_cast<size_t> (i)] = static_cast<float> (0.3 * second.run (first.run (gauss (random))) * std::exp (-age / decaySeconds));
        }
    }
    return x;
}

/** Power of `x` over the decays of the measured bursts, their positions scaled by `stretch`. */
double decayPower (const std::vector<float>& x, double stretch)
{
    double energy = 0.0;
    for (int burst = firstMeasuredBurst; burst <= lastMeasuredBurst; ++burst)
    {
        const double hit = firstBurst + static_cast<double> (burst) * burstPeriod;
        const auto from = static_cast<size_t> ((hit + decayFrom * sampleRate) * stretch);
        const auto to = static_cast<size_t> ((hit + decayTo * sampleRate) * stretch);
        for (size_t i = from; i < to && i < x.size(); ++i)
            energy += static_cast<double> (x[i]) * x[i];
    }
    return energy / stretch;
}

class EngineDecayLevel : public ::testing::TestWithParam<enginecontract::RowSetting>
{
};

TEST_P (EngineDecayLevel, KeepsTheDecaysLevel)
{
    const auto& c = GetParam();
    const auto input = makeBursts();
    const auto output = enginecontract::renderByName (c.engine, input, c.stretch, c.semitones);
    ASSERT_EQ (output.size(), input.size());
    for (size_t ch = 0; ch < input.size(); ++ch)
    {
        const double level = 10.0 * std::log10 (decayPower (output[ch], c.stretch) / decayPower (input[ch], 1.0));
        EXPECT_NEAR (level, 0.0, toleranceDb) << "channel " << ch;
    }
}

std::vector<enginecontract::RowSetting> decayCases()
{
    std::vector<enginecontract::RowSetting> cases;
    for (const auto& [stretch, semitones] : { std::pair { 0.5f, 0.0f }, { 0.75f, 0.0f }, { 1.33f, 0.0f }, { 2.0f, 0.0f }, { 1.0f, 7.0f }, { 1.0f, -7.0f } })
        for (const char* engine : { "Efficient", "Pro" })
            cases.push_back ({ engine, stretch, semitones });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Vocoders, EngineDecayLevel, ::testing::ValuesIn (decayCases()), enginecontract::settingName);
} // namespace decaylevel
