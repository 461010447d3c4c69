#include "dsp/stretch/vocoder/edges/V3StartLevel.h"

#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/eq/BiquadStep.h"
#include "dsp/stretch/eq/CParametricEqIf.h"

#include <algorithm>
#include <cmath>

namespace
{
// The smoothed gain counts as settled at 1 this close to it.
constexpr float settled = 1.0e-6f;
} // namespace

void V3StartLevel::init (int length)
{
    frameLength = length;
    energies.resize (2, 4 * length);
    gains.resize (1, length);
    ringMask = 4 * length - 1;
    blocks.resize (1, 4 * length / blockLength);
    blockMask = 4 * length / blockLength - 1;
    reset();
}

void V3StartLevel::reset() noexcept
{
    std::fill_n (energies[0], 4 * frameLength, 0.0f);
    std::fill_n (energies[1], 4 * frameLength, 0.0f);
    std::fill_n (blocks[0], 4 * frameLength / blockLength, 0.0f);
    blockSum = 0.0;
    inputCount = outputCount = 0;
    silentRun = leadSilence;
    startCount = 0;
    keptInput = keptOutput = 0;
    keptLead = keptLength = 0;
    scaled = false;
    knot = smoothed[0] = smoothed[1] = 1.0f;
    banded = false;
    for (auto& row : bandState)
        for (auto& section : row)
            section[0] = section[1] = 0.0f;
}

void V3StartLevel::setUpperShare (float share) noexcept
{
    banded = share < 0.5f;
    if (! banded)
        return;
    // The two sections' Q of a fourth-order Butterworth response.
    const float q[sections] { 0.5412f, 1.3066f };
    for (int k = 0; k < sections; ++k)
        hParamEQ::designParametricEq (hParamEQ::lowPass, 1.0f, share, q[k], 0.0f, bandFilter[k]);
}

float V3StartLevel::inBand (int row, float x) noexcept
{
    if (! banded)
        return x;
    for (int k = 0; k < sections; ++k)
    {
        float* s = bandState[row][k];
        x = hParamEQ::biquadStep (bandFilter[k], x, s[0], s[1]);
    }
    return x;
}

void V3StartLevel::pushInput (const float* in, int count) noexcept
{
    float* ring = energies[0];
    for (int i = 0; i < count; ++i, ++inputCount)
    {
        const float x = inBand (0, in[i]);
        ring[inputCount & ringMask] = x * x;
        blockSum += x * x;
        if ((inputCount + 1) % blockLength == 0)
        {
            blocks[0][(inputCount / blockLength) & blockMask] = static_cast<float> (blockSum);
            blockSum = 0.0;
        }
        if (in[i] == 0.0f)
        {
            ++silentRun;
            continue;
        }
        if (silentRun >= leadSilence)
        {
            if (startCount == maxStarts)
                dropFirstStart();
            hits[startCount] = false;
            starts[startCount++] = inputCount;
        }
        silentRun = 0;
    }
}

void V3StartLevel::markHit (int fromNext) noexcept
{
    // A hit within a frame length of the last start or hit is that one's own.
    const std::int64_t at = inputCount + fromNext;
    if (startCount > 0 && at - starts[startCount - 1] < frameLength)
        return;
    if (startCount == maxStarts)
        dropFirstStart();
    hits[startCount] = true;
    starts[startCount++] = at;
}

void V3StartLevel::keepAtPace (int loudestFromNext, int targetFromNext, int lead, int length) noexcept
{
    keptInput = inputCount + loudestFromNext;
    keptOutput = outputCount + targetFromNext;
    keptLead = lead;
    keptLength = length;
}

void V3StartLevel::dropFirstStart() noexcept
{
    std::copy (starts + 1, starts + startCount, starts);
    std::copy (hits + 1, hits + startCount, hits);
    --startCount;
}

double V3StartLevel::energy (int row, std::int64_t from, std::int64_t to) const noexcept
{
    const float* ring = energies[row];
    double sum = 0.0;
    for (std::int64_t i = std::max<std::int64_t> (from, 0); i < to; ++i)
        sum += ring[i & ringMask];
    return sum;
}

float V3StartLevel::gainAt (double t, std::int64_t start, bool hit, std::int64_t outputAt, int ahead, double step) noexcept
{
    const double along = (t - static_cast<double> (start)) / step / frameLength; // of the span
    if (along < 0.0 || along >= 1.0 || (hit && step <= 1.0))
        return capAt (t, outputAt, ahead, step);
    int before = 0, after = 0;
    outputWindow (ahead, step, before, after);
    // Stretched by more than 2, the output's window is held to twice the input's; within a kept
    // hit, which the output plays at the input's pace, to the input's own.
    const int widest = step < 1.0 && withinKeptHit (outputAt) ? window / 2 : window;
    before = std::min (before, widest);
    after = std::min (after, widest);
    // The input ring holds the last 4 N samples: a position further back (compressed hard) is
    // left as synthesised.
    double input = 0.0, paced = 0.0;
    if (! readInput (t, outputAt, before, after, step, input, paced))
        return 1.0f;
    const double output = energy (1, outputAt - before, outputAt + after) / (before + after);
    if (output <= 1.0e-20)
        return 1.0f;
    float gain = 1.0f;
    if (step <= 1.0)
    {
        const double owed = std::clamp (output, std::min (input, paced), std::max (input, paced));
        gain = std::clamp (static_cast<float> (std::sqrt (owed / output)), lowestGain, highestGain);
    }
    else
    {
        const auto paceAt = start + static_cast<std::int64_t> (std::floor ((t - static_cast<double> (start)) / step));
        if (! hit)
        {
            // The loudest the input gets over two blocks (as many samples as the output's window)
            // from where this sample stands at the input's pace up to a window past where the
            // stretch puts it.
            const double loudest = std::max (input, loudestBlocks (paceAt, static_cast<std::int64_t> (std::floor (t)) + 2 * blockLength));
            gain = std::clamp (static_cast<float> (std::sqrt (compressedHeadroom * loudest / output)), lowestGain, 1.0f);
        }
        // Softer than the input both where the stretch puts the sample and where it stands at
        // the input's pace, the output is lifted up to the headroom under the softer of the two.
        const auto paceFrom = paceAt - before, paceTo = paceAt + after;
        if (paceFrom >= inputCount - 4 * frameLength && paceTo <= inputCount)
        {
            const double pace = energy (0, paceFrom, paceTo) / static_cast<double> (before + after);
            const double lift = std::sqrt (std::min (input, pace) / (compressedHeadroom * output));
            if (lift > 1.0)
                gain = static_cast<float> (std::min (lift, static_cast<double> (highestGain)));
        }
    }
    const float fade = along < 0.5 ? 1.0f : 0.5f + 0.5f * std::cos (pi<float> * static_cast<float> (2.0 * along - 1.0));
    return 1.0f + (gain - 1.0f) * fade;
}

bool V3StartLevel::readInput (double t, std::int64_t outputAt, int before, int after, double step, double& stretched, double& paced) const noexcept
{
    const auto held = [this] (std::int64_t from, std::int64_t to) { return from >= inputCount - 4 * frameLength && to <= inputCount; };
    // Where the stretch puts output sample o.
    const auto at = [t, outputAt, step] (std::int64_t o) { return static_cast<std::int64_t> (std::floor (t + static_cast<double> (o - outputAt) * step)); };
    const auto from = at (outputAt - before);
    const auto to = std::max (at (outputAt + after), from + 1);
    if (! held (from, to))
        return false;
    stretched = paced = energy (0, from, to) / static_cast<double> (to - from);
    if (step >= 1.0)
        return true;

    // The window's samples within the kept hit's span: spanFrom .. spanTo - 1.
    const auto spanFrom = std::max (outputAt - before, keptOutput - keptLead);
    const auto spanTo = std::min (outputAt + after, keptOutput + keptLength);
    const auto pacedFrom = keptInput + (spanFrom - keptOutput), pacedTo = keptInput + (spanTo - keptOutput);
    if (spanFrom >= spanTo || ! held (pacedFrom, pacedTo))
        return true;
    // Every input sample the stretch puts in the rest of the window stands for 1 / step output
    // samples.
    const double around = energy (0, from, at (spanFrom)) + energy (0, at (spanTo), to);
    paced = (energy (0, pacedFrom, pacedTo) + around / step) / (before + after);
    return true;
}

bool V3StartLevel::withinKeptHit (std::int64_t outputAt) const noexcept
{
    return outputAt >= keptOutput - keptLead && outputAt < keptOutput + keptLength;
}

double V3StartLevel::loudestBlocks (std::int64_t from, std::int64_t to) const noexcept
{
    // Blocks not yet summed or no longer in the ring are left out.
    from = std::max (from, inputCount - 4 * frameLength + blockLength - 1);
    to = std::min (to, inputCount);
    const float* block = blocks[0];
    double loudest = -1.0;
    for (auto b = from / blockLength + 1; (b + 1) * blockLength <= to; ++b)
        loudest = std::max (loudest, static_cast<double> (block[(b - 1) & blockMask] + block[b & blockMask]) / (2 * blockLength));
    return loudest;
}

void V3StartLevel::outputWindow (int ahead, double step, int& before, int& after) const noexcept
{
    const int half = std::clamp (static_cast<int> (std::lround (0.5 * window / std::min (step, 1.0))), 1, frameLength);
    after = std::min (half, ahead + 1);
    // Compressed, the windows reach back as far as the hop's end cuts them short ahead: as many
    // samples as two of the input's blocks.
    before = step <= 1.0 ? half : 2 * half - after;
}

double V3StartLevel::slidingOutputEnergy (std::int64_t from, std::int64_t to) noexcept
{
    if (slideTo <= slideFrom || from < slideFrom || to < slideTo || from >= slideTo)
    {
        slideSum = energy (1, from, to);
        slideFrom = from;
        slideTo = to;
        return slideSum;
    }
    const float* ring = energies[1];
    for (; slideTo < to; ++slideTo)
        slideSum += ring[slideTo & ringMask];
    for (; slideFrom < from; ++slideFrom)
        slideSum -= ring[slideFrom & ringMask];
    return std::max (slideSum, 0.0);
}

float V3StartLevel::capAt (double t, std::int64_t outputAt, int ahead, double step) noexcept
{
    int before = 0, after = 0;
    outputWindow (ahead, step, before, after);
    const double output = slidingOutputEnergy (outputAt - before, outputAt + after) / (before + after);
    if (output <= 1.0e-20)
        return 1.0f;
    // With no summed block within reach, the sample is left.
    const int reach = frameLength / capReachShare;
    const auto centre = static_cast<std::int64_t> (std::floor (t));
    const double loudest = loudestBlocks (centre - reach, centre + reach);
    if (loudest < 0.0)
        return 1.0f;
    return std::clamp (static_cast<float> (std::sqrt (compressedHeadroom * loudest / output)), lowestCapGain, 1.0f);
}

float V3StartLevel::gainNear (double t, int index, int count, double step) noexcept
{
    if (startCount == 0)
        return capAt (t, outputCount + index, count - 1 - index, step);
    int k = startCount - 1;
    while (k > 0 && static_cast<double> (starts[k]) > t)
        --k;
    return gainAt (t, starts[k], hits[k], outputCount + index, count - 1 - index, step);
}

void V3StartLevel::follow (float* hop, int count, double firstInput, double step, bool enabled) noexcept
{
    float* ring = energies[1];
    for (int j = 0; j < count; ++j)
    {
        const float x = inBand (1, hop[j]);
        ring[(outputCount + j) & ringMask] = x * x;
    }
    const double first = static_cast<double> (inputCount) + firstInput;
    // Starts whose span the output has passed are dropped.
    while (startCount > 0 && (first - static_cast<double> (starts[0])) / step >= frameLength)
        dropFirstStart();
    scaled = enabled;
    slideFrom = slideTo = 0; // each hop sums its first window afresh
    if (! scaled)
    {
        knot = smoothed[0] = smoothed[1] = 1.0f;
        outputCount += count;
        return;
    }
    float* g = gains[0];
    // A hop whose gains all stay at 1 (the smoothing settled there) is left as it came.
    bool unity = knot == 1.0f && std::abs (smoothed[0] - 1.0f) < settled && std::abs (smoothed[1] - 1.0f) < settled;
    for (int from = -1; from < count - 1;)
    {
        const int at = std::min (from + gainStep, count - 1);
        const float next = gainNear (first + at * step, at, count, step);
        unity = unity && next == 1.0f;
        const float previous = from < 0 ? knot : g[from];
        for (int i = from + 1; i <= at; ++i)
            g[i] = previous + (next - previous) * static_cast<float> (i - from) / static_cast<float> (at - from);
        from = at;
    }
    knot = g[count - 1];
    if (unity)
    {
        scaled = false;
        smoothed[0] = smoothed[1] = 1.0f;
        outputCount += count;
        return;
    }
    const float keep = std::exp (-1.0f / smoothing);
    for (int j = 0; j < count; ++j)
    {
        smoothed[0] = g[j] + keep * (smoothed[0] - g[j]);
        smoothed[1] = smoothed[0] + keep * (smoothed[1] - smoothed[0]);
        g[j] = smoothed[1];
        hop[j] *= g[j];
    }
    outputCount += count;
}

void V3StartLevel::apply (float* hop, int count) const noexcept
{
    if (! scaled)
        return;
    const float* g = gains[0];
    for (int j = 0; j < count; ++j)
        hop[j] *= g[j];
}
