#pragma once

#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

// Runs a staged V3 vocoder over whole signals, and the signals and levels its tests compare.
namespace v3test
{
inline constexpr int vocoderFrameLength = 4096;
inline constexpr double vocoderRate = 44100.0;

struct VocoderHops
{
    int analysis;
    int synthesis;
    float ratio() const { return static_cast<float> (synthesis) / static_cast<float> (analysis); }
};

template <typename Vocoder>
class StagedVocoderRun
{
public:
    StagedVocoderRun (int channelCount, VocoderHops frameHops) : hops (frameHops), channels (channelCount)
    {
        vocoder.init (vocoderFrameLength, vocoderFrameLength / 8, vocoderFrameLength / 8, 1.0f, channelCount);
        vocoder.reset();
        vocoder.reconfigure (vocoderFrameLength, frameHops.analysis, frameHops.synthesis, frameHops.ratio());
    }

    // Steps whole frames over the input; the side input, when given, is read one synthesis hop
    // per frame.
    Channels run (const Channels& input, const Channels* side = nullptr, int frames = -1)
    {
        Channels output (static_cast<size_t> (channels));
        std::vector<std::vector<float>> hop (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (vocoderFrameLength)));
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
            for (int s = 0; s < Vocoder::stagesPerChannel * channels; ++s)
                EXPECT_EQ (vocoder.step (in.data(), side != nullptr ? sideIn.data() : nullptr, out.data(), s), hops.synthesis);
            for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
                output[c].insert (output[c].end(), hop[c].begin(), hop[c].begin() + hops.synthesis);
        }
        return output;
    }

    Vocoder vocoder;
    VocoderHops hops;
    int channels;
};

inline std::vector<float> partials (int frames, std::initializer_list<double> frequencies, float amplitude)
{
    std::vector<float> x (static_cast<size_t> (frames), 0.0f);
    for (double f : frequencies)
    {
        const auto s = sine (frames, f, vocoderRate, amplitude);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }
    return x;
}

/** Runs 40 frames at hops 512 / 1024, changes to 128 / 512 and runs on: the level of the output,
    block by block, stays within 0.5 dB of the input's before and after the change (the frame in
    which the new ratio reaches the phase propagation is left out), once a frame length has
    passed. */
template <typename Vocoder>
void expectLevelThroughAHopChange()
{
    StagedVocoderRun<Vocoder> run (1, { 512, 1024 });
    const Channels input { partials (44100 * 2, { 330.0, 2500.0, 7000.0 }, 0.1f) };
    auto output = run.run (input, nullptr, 40);
    run.vocoder.reconfigure (vocoderFrameLength, 128, 512, 4.0f);
    run.hops = { 128, 512 };
    const auto more = run.run ({ std::vector<float> (input[0].begin() + 40 * 512, input[0].end()) });
    output[0].insert (output[0].end(), more[0].begin(), more[0].end());
    const size_t change = 40 * 1024;
    for (size_t from = 2 * vocoderFrameLength; from + 2048 <= output[0].size(); from += 2048)
    {
        if (from + 2048 > change && from < change + vocoderFrameLength)
            continue;
        const double level = 20.0 * std::log10 (rms (output[0], from, from + 2048) / rms (input[0], 0, input[0].size()));
        EXPECT_NEAR (level, 0.0, 0.5) << "at output frame " << from;
    }
}

inline double levelDb (const std::vector<float>& x, size_t from, const std::vector<float>& reference)
{
    return 20.0 * std::log10 (rms (x, from, x.size()) / rms (reference, 0, reference.size()));
}
} // namespace v3test
