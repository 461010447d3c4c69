/*
 * Tabulates a windowed-sinc kernel once, in the constructor, and then reads a signal between its
 * samples as a sum of taps weighted from that table. The interpolation sums the left wing, which
 * includes the sample at or before the read position, then the right wing, and looks up each
 * weight by its phase.
 */
#include "dsp/stretch/psola/SincGrainInterpolator.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/psola/PsolaLimits.h"

#include <cmath>

namespace
{
constexpr int tableLength = PsolaLimits::sincTableLength;
constexpr int substeps = PsolaLimits::sincPhaseSubsteps;
constexpr int fractionBits = PsolaLimits::sincFractionBits;
constexpr int fractionOne = 1 << fractionBits;
constexpr int leftPhaseEnd = tableLength * substeps;
/** The right wing stops one entry earlier. */
constexpr int rightPhaseEnd = tableLength * substeps - substeps;

/** Zeroth-order modified Bessel function of the first kind, summed until a term is below 1e-21
    of the sum. */
double besselI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    const double quarterSquare = x * x / 4.0;
    for (int k = 1; term >= 1e-21 * sum; ++k)
    {
        // Each term follows from the one before, without powers or factorials: x = 2 gives 1, 1,
        // 1/4, 1/36.
        term *= quarterSquare / (static_cast<double> (k) * k);
        sum += term;
    }
    return sum;
}

double kaiser (int j, int n, double beta)
{
    const double ratio = static_cast<double> (j) / (n - 1);
    return besselI0 (beta * std::sqrt (1.0 - ratio * ratio)) / besselI0 (beta);
}
} // namespace

SincGrainInterpolator::SincGrainInterpolator()
{
    tables.resize (2, tableLength);
    float* sinc = tables[0];
    float* difference = tables[1];
    const double cutoff = PsolaLimits::sincCutoff;
    // The formula in the loop divides by x, so entry 0 takes its limit towards x = 0.
    sinc[0] = static_cast<float> (cutoff);
    for (int j = 1; j < tableLength; ++j)
    {
        const double x = static_cast<double> (j) / PsolaLimits::sincStepsPerCrossing;
        sinc[j] = static_cast<float> (kaiser (j, tableLength, PsolaLimits::sincKaiserBeta)
                                      * std::sin (pi<double> * x * cutoff) / (pi<double> * x));
        difference[j - 1] = sinc[j] - sinc[j - 1];
    }
    // The last entry has no successor; with a zero difference, weight() holds its value over the
    // left wing's final phases.
    difference[tableLength - 1] = 0.0f;
}

float SincGrainInterpolator::weight (int phase) const noexcept
{
    const int entry = phase / substeps;
    const float* sinc = tables[0];
    const float* difference = tables[1];
    return sinc[entry] + static_cast<float> (phase % substeps) / substeps * difference[entry];
}

float SincGrainInterpolator::interpolate (const float* signal, std::int64_t position, int step) const noexcept
{
    const float* centre = signal + (position >> fractionBits);
    // The shift rounds down and the mask is never negative, so position -1 means sample -1 with
    // fraction 32767.
    const int fraction = static_cast<int> (position & (fractionOne - 1));

    float sum = 0.0f;
    int tap = 0;
    // A step of zero would never end this loop. Step 32768 at fraction 0 visits phases 0, 32768
    // and 65536: samples 0, -1 and -2.
    for (int phase = static_cast<int> ((static_cast<std::int64_t> (step) * fraction) >> fractionBits);
         phase < leftPhaseEnd; phase += step)
        sum += centre[-(tap++)] * weight (phase);

    tap = 1;
    const int firstRight = fraction == 0 ? step
                                         : static_cast<int> ((static_cast<std::int64_t> (step) * (fractionOne - fraction))
                                                             >> fractionBits);
    for (int phase = firstRight; phase < rightPhaseEnd; phase += step)
        sum += centre[tap++] * weight (phase);
    return sum;
}

int SincGrainInterpolator::reach (int step) noexcept
{
    // Rounded up generously: step 32768 gives 3 + 2 = 5, step 16384 gives 8.
    return leftPhaseEnd / step + 2;
}
