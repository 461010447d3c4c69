/*
 * Three windows of equal length share one buffer: row 0 for analysis, row 1 for synthesis, row 2
 * for their product. init only sizes the rows and fills the cosine table, so an update with ratio
 * in use 0 has to run before any window is read. update rebuilds the rows whose band was left and
 * then refreshes the product; the onset gains are sums over rows 0 and 2.
 */
#include "dsp/stretch/vocoder/PhaseVocoderV3Windows.h"

#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float hammingA = 0.53836f;
constexpr float hammingB = 0.46164f;
constexpr int risingPower = 10;
constexpr float negligible = 1.0e-20f;
} // namespace

void PhaseVocoderV3Windows::init (int length, bool mobileShape)
{
    frameLength = length;
    longPower = mobileShape ? mobileLongAnalysisPower : longAnalysisPower;
    compressedSynthesis = ! mobileShape;
    builtAnalysisPower = 0;
    asymmetricSynthesis = false;
    cosineTable.resize (1, length);
    windows.resize (3, length);
    // Dividing by N - 1 makes the first and last cosine both 1, so the table is symmetric and one
    // entry serves a sample and its mirror image.
    const double step = twoPi<double> / (length - 1);
    for (int i = 0; i < length; ++i)
        cosineTable[0][i] = static_cast<float> (std::cos (step * i));
}

bool PhaseVocoderV3Windows::update (float x, float ratioInUse)
{
    const float r = ratioInUse;
    bool rebuilt = false;
    // The negated tests put 0 outside both bands, so a first call builds whatever x is. Going from
    // 1.4 to 1.6 rebuilds with power 3; going from 1.6 to 1.8 does nothing.
    if (x < sharperAnalysisRatio ? ! (r > 0.0f && r < sharperAnalysisRatio) : ! (r >= sharperAnalysisRatio))
    {
        buildAnalysis (x < sharperAnalysisRatio ? longPower : shortAnalysisPower);
        rebuilt = true;
    }
    if (! compressedSynthesis)
    {
        if (rebuilt)
            std::memcpy (windows[1], windows[0], sizeof (float) * static_cast<size_t> (frameLength));
    }
    else if (x < asymmetricSynthesisRatio)
    {
        // The limit here is 1, not 0.75, which gives the hysteresis: 1.0 to 0.7 builds the
        // asymmetric window, 0.9 to 0.7 keeps the one in use.
        if (! (r > 0.0f && r < 1.0f))
        {
            buildAsymmetricSynthesis();
            rebuilt = true;
        }
    }
    else if (! (r >= asymmetricSynthesisRatio))
    {
        std::memcpy (windows[1], windows[0], sizeof (float) * static_cast<size_t> (frameLength));
        asymmetricSynthesis = false;
        rebuilt = true;
    }
    if (rebuilt)
        for (int i = 0; i < frameLength; ++i)
            windows[2][i] = windows[0][i] * windows[1][i];
    return rebuilt;
}

float PhaseVocoderV3Windows::onsetGain (int synthesisHop) const
{
    return fallingHalfOverFirstHop (windows[0], synthesisHop);
}

float PhaseVocoderV3Windows::startOnsetGain (int synthesisHop) const
{
    return fallingHalfOverFirstHop (windows[2], synthesisHop);
}

float PhaseVocoderV3Windows::fallingHalfOverFirstHop (const float* window, int synthesisHop) const
{
    const int half = frameLength / 2;
    double whole = 0.0, firstHop = 0.0;
    for (int i = half; i < frameLength; ++i)
        whole += window[i];
    for (int i = half; i < std::min (half + synthesisHop, frameLength); ++i)
        firstHop += window[i];
    // A hop of 0 sums nothing and gives gain 1 instead of a division by zero; a hop of half a
    // frame or more gives 1 as well.
    return firstHop > 0.0 ? static_cast<float> (whole / firstHop) : 1.0f;
}

void PhaseVocoderV3Windows::buildAnalysis (int power)
{
    float* window = windows[0];
    for (int i = 0; i < frameLength; ++i)
    {
        const float hamming = hammingA - hammingB * cosineTable[0][i];
        float value = hamming;
        for (int p = 1; p < power; ++p)
            value *= hamming;
        window[i] = value;
    }
    builtAnalysisPower = power;
}

void PhaseVocoderV3Windows::buildAsymmetricSynthesis()
{
    float* window = windows[1];
    for (int i = 0; i < frameLength / 2; ++i)
    {
        const float raised = 0.5f - 0.5f * cosineTable[0][i];
        float rising = raised;
        for (int p = 1; p < risingPower && rising != 0.0f; ++p)
        {
            rising *= raised;
            // Cutting off tiny powers keeps them out of the denormal range: raised = 0.001 falls
            // to 1e-21 at the seventh power, becomes 0 and ends the loop.
            if (rising < negligible)
                rising = 0.0f;
        }
        window[i] = rising;
        window[frameLength - 1 - i] = raised * raised * raised; // the falling half: the cube
    }
    asymmetricSynthesis = true;
}
