#include "dsp/stretch/vocoder/CPhaseVocoderV3.h"
#include "dsp/kernels/MathConstants.h"
#include "tests/dsp/stretch/common/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int windowLength = 4096;
constexpr double rate = 44100.0;

struct Hops
{
    int analysis;
    int synthesis;
    float ratio() const { return static_cast<float> (synthesis) / static_cast<float> (analysis); }
};

class VocoderRun
{
public:
    explicit VocoderRun (int channelCount, Hops frameHops) : hops (frameHops), channels (channelCount)
    {
        vocoder.init (windowLength, windowLength / 8, windowLength / 8, 1.0f, channelCount);
        vocoder.reset();
        vocoder.reconfigure (windowLength, frameHops.analysis, frameHops.synthesis, frameHops.ratio());
    }

    // Steps whole frames over the input; the side input, when given, is read one synthesis hop
    // per frame.
    v3test::Channels run (const v3test::Channels& input, const v3test::Channels* side = nullptr, int frames = -1)
    {
        v3test::Channels output (static_cast<size_t> (channels));
        std::vector<std::vector<float>> hop (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (windowLength)));
        std::vector<float*> in (static_cast<size_t> (channels)), out (static_cast<size_t> (channels)), sideIn (static_cast<size_t> (channels));
        const int available = static_cast<int> (input[0].size()) / hops.analysis;
        const int count = frames < 0 ? available : std::min (frames, available);
        for (int frame = 0; frame < count; ++frame)
        {
            for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
            {
                std::copy_n (input[c].begin() + frame * hops.analysis, hops.analysis, hop[c].begin());
                in[c] = out[c] = hop[c].data();
                if (side != nullptr)
                    sideIn[c] = const_cast<float*> ((*side)[c].data()) + frame * hops.synthesis;
            }
            for (int s = 0; s < CPhaseVocoderV3::stagesPerChannel * channels; ++s)
                EXPECT_EQ (vocoder.step (in.data(), side != nullptr ? sideIn.data() : nullptr, out.data(), s), hops.synthesis);
            for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
                output[c].insert (output[c].end(), hop[c].begin(), hop[c].begin() + hops.synthesis);
        }
        return output;
    }

    CPhaseVocoderV3 vocoder;
    Hops hops;
    int channels;
};

std::vector<float> partials (int frames, std::initializer_list<double> frequencies, float amplitude)
{
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (double f : frequencies)
    {
        const auto s = v3test::sine (frames, f, rate, amplitude);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }
    return x;
}

double levelDb (const std::vector<float>& x, size_t from, const std::vector<float>& reference)
{
    return 20.0 * std::log10 (v3test::rms (x, from, x.size()) / v3test::rms (reference, 0, reference.size()));
}

// Amplitude of frequency f in x[from, to) (single-bin DFT).
double amplitudeAt (const std::vector<float>& x, size_t from, size_t to, double f)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        re += x[i] * std::cos (twoPi<double> * f * static_cast<double> (i) / rate);
        im += x[i] * std::sin (twoPi<double> * f * static_cast<double> (i) / rate);
    }
    return 2.0 * std::hypot (re, im) / static_cast<double> (to - from);
}
} // namespace

TEST (CPhaseVocoderV3, PassThroughAtRatioOneReconstructsTheInput)
{
    VocoderRun run (2, { 512, 512 });
    const v3test::Channels input { v3test::whiteNoise (44100, 7), v3test::whiteNoise (44100, 8) };
    const auto output = run.run (input);
    EXPECT_TRUE (run.vocoder.isPassThrough());
    for (size_t c = 0; c < 2; ++c)
        EXPECT_GE (v3test::snrDb (input[c], output[c], 0, 40000, windowLength - 512), 80.0) << "channel " << c;
}

class CPhaseVocoderV3Normalisation : public ::testing::TestWithParam<Hops>
{
};

TEST_P (CPhaseVocoderV3Normalisation, CoherentSignalsKeepTheirLevel)
{
    VocoderRun run (1, GetParam());
    const v3test::Channels input { partials (44100 * 2, { 220.0, 1234.5, 5000.0, 9876.0 }, 0.1f) };
    const auto output = run.run (input);
    EXPECT_FALSE (run.vocoder.isPassThrough());
    EXPECT_NEAR (levelDb (output[0], static_cast<size_t> (2 * windowLength), input[0]), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3Normalisation,
                          ::testing::Values (Hops { 512, 256 }, Hops { 512, 1024 }, Hops { 128, 512 }, Hops { 256, 768 }));

TEST (CPhaseVocoderV3, NormalisationFollowsAHopChange)
{
    VocoderRun run (1, { 512, 1024 });
    const v3test::Channels input { partials (44100 * 2, { 330.0, 2500.0, 7000.0 }, 0.1f) };
    auto output = run.run (input, nullptr, 40);
    run.vocoder.reconfigure (windowLength, 128, 512, 4.0f);
    run.hops = { 128, 512 };
    const auto more = run.run ({ std::vector<float> (input[0].begin() + 40 * 512, input[0].end()) });
    output[0].insert (output[0].end(), more[0].begin(), more[0].end());
    // Level block by block before and after the change (the frame in which the new ratio
    // reaches the phase propagation is left out), once the first frame length has passed.
    const size_t change = 40 * 1024;
    for (size_t from = 2 * windowLength; from + 2048 <= output[0].size(); from += 2048)
    {
        if (from + 2048 > change && from < change + windowLength)
            continue;
        const double level = 20.0 * std::log10 (v3test::rms (output[0], from, from + 2048) / v3test::rms (input[0], 0, input[0].size()));
        EXPECT_NEAR (level, 0.0, 0.5) << "at output frame " << from;
    }
}

TEST (CPhaseVocoderV3, StretchKeepsFrequencies)
{
    VocoderRun run (1, { 256, 768 });
    const v3test::Channels input { v3test::sine (44100, 1000.0, rate) };
    const auto output = run.run (input);
    const size_t from = 3 * windowLength, to = output[0].size();
    EXPECT_GT (amplitudeAt (output[0], from, to, 1000.0), 0.45);
    EXPECT_LT (amplitudeAt (output[0], from, to, 1000.0 / 3.0), 0.01);
}

TEST (CPhaseVocoderV3, TransientModeMakesEveryBinAPeak)
{
    VocoderRun run (1, { 512, 512 });
    run.vocoder.setTransientMode (1);
    EXPECT_FALSE (run.vocoder.isPassThrough());
    run.vocoder.setUpperBin (1500);
    run.run ({ v3test::whiteNoise (512 * 3, 3) });
    EXPECT_EQ (run.vocoder.getPeakCount(), 1500);
}

TEST (CPhaseVocoderV3, UpperBinLimitsTheSynthesis)
{
    VocoderRun run (1, { 512, 1024 });
    run.vocoder.setUpperBin (windowLength / 4); // up to a quarter of the sample rate
    const v3test::Channels input { partials (44100, { 1000.0, 15000.0 }, 0.2f) };
    const auto output = run.run (input);
    const size_t from = 3 * windowLength, to = output[0].size();
    EXPECT_GT (amplitudeAt (output[0], from, to, 1000.0), 0.15);
    EXPECT_LT (amplitudeAt (output[0], from, to, 15000.0), 0.002);
}

TEST (CPhaseVocoderV3, SideInputReplacesTheBinsAboveTheCrossover)
{
    VocoderRun run (1, { 512, 1024 });
    run.vocoder.setSideInputEnabled (1);
    run.vocoder.reset();
    run.vocoder.reconfigure (windowLength, 512, 1024, 2.0f);
    run.vocoder.setCrossoverBin (windowLength / 4); // from a quarter of the sample rate
    // Steady partials above the crossover make every region there eligible.
    const v3test::Channels input { partials (44100, { 1000.0, 12000.0, 13000.0, 15000.0, 17000.0, 19000.0 }, 0.1f) };
    const v3test::Channels side { v3test::sine (44100 * 2 + windowLength, 14000.0, rate, 0.1f) };
    const auto output = run.run (input, &side);
    const size_t from = 3 * windowLength, to = output[0].size();
    EXPECT_GT (amplitudeAt (output[0], from, to, 1000.0), 0.09);
    EXPECT_GT (amplitudeAt (output[0], from, to, 14000.0), 0.09);
    EXPECT_LT (amplitudeAt (output[0], from, to, 15000.0), 0.01);
}

TEST (CPhaseVocoderV3, PrimingTakesInputWithoutOutput)
{
    VocoderRun run (1, { 512, 512 });
    std::vector<float> hop (512, 0.5f);
    std::vector<float> untouched (512, -1.0f);
    float* in[] = { hop.data() };
    float* out[] = { untouched.data() };
    EXPECT_EQ (run.vocoder.step (in, nullptr, out, -1), 512);
    EXPECT_EQ (run.vocoder.step (in, nullptr, out, -512), 512);
    EXPECT_EQ (untouched[0], -1.0f);
    EXPECT_EQ (run.vocoder.getFrameCount(), 0);
}

class CPhaseVocoderV3Release : public ::testing::TestWithParam<Hops>
{
};

// Noise clicks a quarter second apart over silence. After each click's loudest millisecond the
// output holds only the click's own decay, not copies of it from the frames that still hold it
// (those came 4-40 dB under the click without the release).
TEST_P (CPhaseVocoderV3Release, FramesAfterAnOnsetDoNotEmitItAgain)
{
    const Hops hops = GetParam();
    VocoderRun run (2, hops);
    run.vocoder.setTransientRelease (true);
    constexpr int period = 11025;
    const auto clicks = v3test::noiseClicks (8 * period, period, period / 2);
    const auto output = run.run ({ clicks, clicks });
    const auto tails = v3test::clickTailsDb (output[0], static_cast<size_t> (static_cast<float> (period) * hops.ratio()));
    EXPECT_GE (tails.size(), 6u);
    for (size_t i = 0; i < tails.size(); ++i)
        EXPECT_LT (tails[i], -30.0) << "click " << i;
}

INSTANTIATE_TEST_SUITE_P (Ratios, CPhaseVocoderV3Release, ::testing::Values (Hops { 512, 768 }, Hops { 512, 1024 }, Hops { 128, 512 }));
