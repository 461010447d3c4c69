#include "tests/dsp/stretch/support/McEngineTestSupport.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/engines/ProEngineFactory.h"

#include <gtest/gtest.h>

#include <random>

// At factor 1 and no pitch shift the Pro engine passes every band at its level: a sum of tones
// across the spectrum comes out with each tone where it went in.
namespace
{
constexpr int analysisFrames = 8192; // each tone has a whole number of periods in it
constexpr int settleFrames = 16384; // start-up and latency left behind
constexpr double bandsUpTo = 16000.0;
constexpr double wideBandTolerance = 0.5, highBandTolerance = 1.0;
constexpr float toneAmplitude = 0.04f;
constexpr double toneFrequencies[] = { 150.0, 400.0, 1000.0, 1900.0, 2100.0, 3000.0, 4500.0, 6000.0, 8000.0, 10000.0,
                                       12000.0, 14000.0, 16000.0, 17000.0, 18000.0, 19000.0, 20000.0 };

struct TransparencyCase
{
    const char* name;
    int mode;
    float sampleRate;
};

class ProTransparency : public ::testing::TestWithParam<TransparencyCase>
{
};

/** The tone nearest to `frequency` with a whole number of periods in the analysis span. */
double analysedFrequency (double frequency, double sampleRate)
{
    return std::round (frequency / sampleRate * analysisFrames) * sampleRate / analysisFrames;
}

TEST_P (ProTransparency, EveryToneKeepsItsLevelAtFactorOne)
{
    const auto& param = GetParam();
    const double rate = param.sampleRate;
    const int frames = settleFrames + 2 * analysisFrames;
    std::vector<float> input (static_cast<size_t> (frames), 0.0f);
    std::mt19937 random (31);
    std::uniform_real_distribution<double> phases (0.0, twoPi<double>);
    for (const double nominal : toneFrequencies)
    {
        const double w = twoPi<double> * analysedFrequency (nominal, rate) / rate;
        const double phase = phases (random);
        for (int i = 0; i < frames; ++i)
            input[static_cast<size_t> (i)] += toneAmplitude * static_cast<float> (std::sin (w * i + phase));
    }

    CKelvaneProIf* created = nullptr;
    ASSERT_EQ (makeProEngine (&created, 1024, 1, param.sampleRate, param.mode), DspStatus::ok);
    mctest::ProPtr engine (created);
    float pitch = 1.0f;
    ASSERT_EQ (engine->setStretchPitch (1.0f, &pitch, false), DspStatus::ok);
    const auto run = v3test::runBlocks (*engine, v3test::Channels { input }, 512);
    ASSERT_EQ (run.status, 0);
    const auto& output = run.output[0];
    ASSERT_GE (output.size(), size_t { settleFrames + analysisFrames });

    for (const double nominal : toneFrequencies)
    {
        const double f = analysedFrequency (nominal, rate);
        const double in = mctest::tonePower (input, settleFrames, settleFrames + analysisFrames, f, rate);
        const double out = mctest::tonePower (output, settleFrames, settleFrames + analysisFrames, f, rate);
        const double tolerance = nominal <= bandsUpTo ? wideBandTolerance : highBandTolerance;
        EXPECT_NEAR (10.0 * std::log10 (out / in), 0.0, tolerance) << nominal << " Hz";
    }
}

const TransparencyCase transparencyCases[] = {
    { "Pro44100", proEnginePro, 44100.0f },
    { "Pro48000", proEnginePro, 48000.0f },
    { "Transient44100", proEngineTransient, 44100.0f },
    { "Transient48000", proEngineTransient, 48000.0f },
};

INSTANTIATE_TEST_SUITE_P (Modes, ProTransparency, ::testing::ValuesIn (transparencyCases), mctest::caseName<TransparencyCase>);
} // namespace
