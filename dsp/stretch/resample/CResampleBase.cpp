/*
 * Keeps the time bookkeeping of a buffered sinc resampler and computes its filter's sinc and
 * window; derived classes hold the samples. A process call runs planCall, growHalfLength,
 * countOutputs, finishCall and dropFrames in that order. They share halfLength, storedFrames and
 * baseTime, which count frames of one buffer and so must shift together. planCall changes no
 * member, so a refused call leaves the state intact and the size queries can use it too.
 */
#include "dsp/stretch/resample/CResampleBase.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchLimits.h"

#include <algorithm>
#include <cmath>

namespace
{
int initialHalfLength (int quality) noexcept
{
    // Covers ratios above 1/2 without growth: quality 4 gives 10, and ratio 0.6 needs floor (5 /
    // 0.6 + 1) = 9.
    return 2 * quality + 2;
}

/** The half length a ratio f needs: (quality + 1) zero crossings, stretched by 1/f below f = 1. */
double requiredHalfLength (int quality, double ratio) noexcept
{
    return std::floor ((quality + 1) * std::max (1.0, 1.0 / ratio) + 1.0);
}

bool isUsableRate (float value) noexcept
{
    return std::isfinite (value) && value > 0.0f;
}
} // namespace

CResampleBase::CResampleBase (int q, int frames, int channelCount)
    : quality (q),
      maxFrames (frames),
      channels (channelCount),
      tableLength (StretchLimits::resampleTablePointsPerCrossing * q),
      maxHalfLength (StretchLimits::resampleFrontReservePerMargin * (q + 1) + 1),
      rolloff (0.9f + static_cast<float> (q) * 0.025f / 32.0f),
      halfLength (initialHalfLength (q))
{
}

// A derived class overrides the overload for its own sample type; the other one refuses here.
int CResampleBase::process (const float*, float*, float, float, int, int)
{
    return -1;
}

int CResampleBase::process (const std::int16_t*, std::int16_t*, float, float, int, int)
{
    return -1;
}

void CResampleBase::reset()
{
    halfLength = initialHalfLength (quality);
    // The first input frame enters behind half a filter of silence and is the first read point.
    storedFrames = halfLength;
    baseTime = halfLength;
}

double CResampleBase::getMinRatio() const noexcept
{
    // requiredHalfLength (f) <= maxHalfLength  <=>  (quality + 1) / f + 1 < maxHalfLength + 1
    return static_cast<double> (quality + 1) / static_cast<double> (maxHalfLength);
}

bool CResampleBase::planCall (float x, float y, int channelCount, int frames, CallPlan& plan) const
{
    if (channelCount != channels || frames < 0 || frames > maxFrames || ! isUsableRate (x) || ! isUsableRate (y))
        return false;
    plan.ratio = static_cast<double> (y) / static_cast<double> (x);
    if (! (plan.ratio <= StretchLimits::maxResampleRatio))
        return false;
    const double needed = requiredHalfLength (quality, plan.ratio);
    // Compared as a double before the cast below, since a tiny ratio gives a value no int can
    // hold.
    if (! (needed <= maxHalfLength))
        return false;
    plan.newHalfLength = std::max (halfLength, static_cast<int> (needed));
    // Ratio 0.5 gives a step of 16384 instead of 32768, so each wing spans twice as many input
    // frames.
    plan.filterStep = static_cast<int> (std::lround (std::min (plan.ratio * 256.0, 256.0) * 128.0));
    plan.scale = plan.ratio < 1.0 ? 0.99f * static_cast<float> (plan.ratio) : 0.99f;
    // A step of 0 would keep the filter loop from ever ending.
    return plan.filterStep > 0;
}

int CResampleBase::countOutputs (int stored, double ratio) const noexcept
{
    // Output k needs halfLength frames of look-ahead behind its read frame.
    const auto allows = [&] (int k) { return std::floor (outputTime (k, ratio)) + halfLength < stored; };
    // Rounding can put this estimate off by one, so the loops below settle it with the exact test.
    // With stored 30, halfLength 10, baseTime 10 and ratio 2 it is 20: output 19 reads at 19.5 and
    // passes, output 20 reads at 20 and fails.
    int count = std::max (0, static_cast<int> (std::ceil ((stored - halfLength - baseTime) * ratio)));
    while (count > 0 && ! allows (count - 1))
        --count;
    while (allows (count))
        ++count;
    return count;
}

int CResampleBase::finishCall (int outputs, double ratio) noexcept
{
    baseTime = outputTime (outputs, ratio);
    // Keeps halfLength frames before the new read frame: baseTime 25.5 with halfLength 10 frees
    // 15.
    return std::max (0, static_cast<int> (std::floor (baseTime)) - halfLength);
}

void CResampleBase::dropFrames (int frames) noexcept
{
    storedFrames -= frames;
    baseTime -= frames;
}

// The counters include the silence at once, so the caller must insert it before using them to
// address the buffer.
int CResampleBase::growHalfLength (int newHalfLength) noexcept
{
    const int growth = newHalfLength - halfLength;
    halfLength = newHalfLength;
    storedFrames += growth;
    baseTime += growth;
    return growth;
}

int CResampleBase::frameCapacity() const noexcept
{
    // After a call at most 2 x halfLength + 1 frames stay; growth and one block come on top.
    return 2 * maxHalfLength + 1 + maxFrames;
}

int CResampleBase::getInputFramesNeeded (int outFrames, float x, float y) const
{
    CallPlan plan;
    if (! planCall (x, y, channels, 0, plan))
        return -1;
    if (outFrames < 1)
        return 0;
    const int growth = plan.newHalfLength - halfLength;
    const double lastTime = baseTime + growth + static_cast<double> (outFrames - 1) / plan.ratio;
    // After a reset at quality 4, five outputs at ratio 1 need 14 + 10 + 1 - 10 = 15 frames.
    const double need = std::floor (lastTime) + plan.newHalfLength + 1 - (storedFrames + growth);
    return static_cast<int> (std::max (0.0, need));
}

int CResampleBase::getMaxOutputFrames (int frames, float x, float y) const
{
    CallPlan plan;
    if (! planCall (x, y, channels, 0, plan))
        return 0;
    return static_cast<int> (std::ceil ((std::max (frames, 0) + 1) * plan.ratio)) + 1;
}

double CResampleBase::sincAt (double x, double rolloffFactor) noexcept
{
    if (x == 0.0)
        return 1.0;
    return std::sin (pi<double> * x * rolloffFactor) / (pi<double> * x);
}

double CResampleBase::kaiserAt (int i, int length, double beta) noexcept
{
    return kaiserWindow (static_cast<double> (i) / static_cast<double> (length - 1), beta);
}

double CResampleBase::kaiserWindow (double position, double beta) noexcept
{
    // Sums the power series of the Bessel function I0 until a term no longer matters in double
    // precision.
    const auto besselI0 = [] (double v) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; term >= 1e-21 * sum; ++k)
        {
            const double factor = v / (2.0 * k);
            term *= factor * factor;
            sum += term;
        }
        return sum;
    };
    // The clamp keeps a position rounded just past the edge from giving the root of a negative
    // number.
    return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - position * position))) / besselI0 (beta);
}
