#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/pro/CKelvaneMC.h"
#include "dsp/vector/VectorOps.h"
#include "tests/dsp/stretch/support/V3TestSupport.h"
#include "tests/support/ZeroCrossingFrequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Engines and measures shared by the tests of the multichannel vocoder and the "Efficient" engine.
namespace mctest
{
struct McDeleter
{
    void operator() (CKelvaneMC* engine) const { destroyProEngine (&engine); }
};
using McPtr = std::unique_ptr<CKelvaneMC, McDeleter>;

struct ProDeleter
{
    void operator() (CKelvaneProIf* engine) const { destroyProEngine (&engine); }
};
using ProPtr = std::unique_ptr<CKelvaneProIf, ProDeleter>;

inline McPtr makeMc (int channels, float sampleRate = 44100.0f, int mode = 0, int blockSize = 1024)
{
    CKelvaneMC* engine = nullptr;
    EXPECT_EQ (createKelvaneMC (&engine, blockSize, channels, sampleRate, mode), DspStatus::ok);
    return McPtr (engine);
}

/** The power of x[from, to) at `frequency` (Goertzel), as the squared amplitude of that sinusoid. */
inline double tonePower (const std::vector<float>& x, std::size_t from, std::size_t to, double frequency, double sampleRate)
{
    const double w = twoPi<double> * frequency / sampleRate;
    double re = 0.0, im = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        re += x[i] * std::cos (w * static_cast<double> (i));
        im -= x[i] * std::sin (w * static_cast<double> (i));
    }
    const double n = static_cast<double> (to - from);
    return (re * re + im * im) * 4.0 / (n * n);
}

/** Names a table case after its `name` field. */
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& row)
{
    return row.param.name;
}

/** A row of the realised-pitch tables: the factors as the player sends them. */
struct PitchCase
{
    const char* name;
    float stretch;
    int semitones;
};

/** Sets the case's factors (stretch kept, the player's setter), runs 4.5 s of a 440 Hz sine
    through the engine in blocks of `blockSize`, and returns how far the output's frequency lies
    from 440 Hz x the requested pitch, in cents (NaN when the run failed). */
template <typename Engine>
double toneErrorCents (Engine& engine, const PitchCase& row, int blockSize)
{
    constexpr double rate = 44100.0, tone = 440.0;
    constexpr int frames = 200000, margin = 10000;
    const double requested = std::exp2 (row.semitones / 12.0);
    auto pitch = static_cast<float> (requested);
    if (engine.setStretchPitch (row.stretch, &pitch, false) != DspStatus::ok)
        return std::nan ("");
    const auto run = v3test::runBlocks (engine, { v3test::sine (frames, tone, rate) }, blockSize);
    const auto& y = run.output[0];
    if (run.status != 0 || y.size() < 4 * margin)
        return std::nan ("");
    const double f0 = vendril::test::zeroCrossingFrequency (y.data(), margin, y.size() - margin, rate);
    return 1200.0 * std::log2 (f0 / (tone * static_cast<double> (static_cast<float> (requested))));
}

inline double decibels (double ratio)
{
    return 10.0 * std::log10 (std::max (ratio, 1e-300));
}
} // namespace mctest
