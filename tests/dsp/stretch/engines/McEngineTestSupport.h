#pragma once

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/engines/pro/CKelvaneMC.h"
#include "dsp/vector/VectorOps.h"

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

inline double decibels (double ratio)
{
    return 10.0 * std::log10 (std::max (ratio, 1e-300));
}
} // namespace mctest
