/*
 * Pairs found onsets with expected ones and derives timing figures from the pairs. add() may be
 * called for several signals and accumulates counts and matches; the measures then read the two
 * parallel vectors, where equal indices form a pair. The stretch of the latest add() is applied to
 * every stored pair, so the calls must share one stretch.
 */
#include "bench/quality/metrics/OnsetTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vendril::quality
{
namespace
{
// Two points always lie on their fitted line, which would read as zero jitter, so three are
// needed.
constexpr int minimumMatchesToFit = 3;
constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();
} // namespace

void OnsetTiming::add (const std::vector<double>& foundSeconds, const std::vector<double>& inputOnsetSeconds, double stretchFactor)
{
    stretch = stretchFactor;
    found += static_cast<int> (foundSeconds.size());
    expected += static_cast<int> (inputOnsetSeconds.size());

    std::vector<std::tuple<double, size_t, size_t>> candidates;
    for (size_t e = 0; e < inputOnsetSeconds.size(); ++e)
        for (size_t f = 0; f < foundSeconds.size(); ++f)
        {
            const double distance = std::abs (foundSeconds[f] - stretch * inputOnsetSeconds[e]);
            if (distance <= matchToleranceSeconds)
                candidates.emplace_back (distance, e, f);
        }
    // Tuples sort by distance first, then by index, which makes the pairing repeatable. With
    // onsets expected at 1.000 and 1.020 s and one found at 1.015 s, the 5 ms pair comes before
    // the 15 ms pair, so 1.020 is matched and 1.000 stays unmatched.
    std::sort (candidates.begin(), candidates.end());

    std::vector<bool> expectedTaken (inputOnsetSeconds.size(), false);
    std::vector<bool> foundTaken (foundSeconds.size(), false);
    for (const auto& [distance, e, f] : candidates)
    {
        if (expectedTaken[e] || foundTaken[f])
            continue;
        expectedTaken[e] = foundTaken[f] = true;
        matchedInput.push_back (inputOnsetSeconds[e]);
        matchedOutput.push_back (foundSeconds[f]);
    }
}

OnsetTiming::Fit OnsetTiming::fit() const
{
    const auto n = static_cast<double> (matchedInput.size());
    double meanIn = 0.0, meanOut = 0.0;
    for (size_t i = 0; i < matchedInput.size(); ++i)
    {
        meanIn += matchedInput[i] / n;
        meanOut += matchedOutput[i] / n;
    }
    double covariance = 0.0, variance = 0.0;
    for (size_t i = 0; i < matchedInput.size(); ++i)
    {
        covariance += (matchedInput[i] - meanIn) * (matchedOutput[i] - meanOut);
        variance += (matchedInput[i] - meanIn) * (matchedInput[i] - meanIn);
    }
    // Dividing by the variance needs matches at differing input times.
    const double slope = covariance / variance;
    return { slope, meanOut - slope * meanIn };
}

double OnsetTiming::slopeErrorPercent() const
{
    if (getMatched() < minimumMatchesToFit)
        return notMeasured;
    // A fitted slope of 2.01 at a stretch of 2 reads as 0.5 percent. A constant delay moves the
    // intercept, not the slope.
    return (fit().slope / stretch - 1.0) * 100.0;
}

double OnsetTiming::meanOffsetMs() const
{
    if (matchedInput.empty())
        return notMeasured;
    double sum = 0.0;
    // Signed, positive when late: offsets of +10 and -10 ms average to 0, which worstOffsetMs()
    // would report as 10.
    for (size_t i = 0; i < matchedInput.size(); ++i)
        sum += matchedOutput[i] - stretch * matchedInput[i];
    return 1000.0 * sum / static_cast<double> (matchedInput.size());
}

double OnsetTiming::jitterMs() const
{
    if (getMatched() < minimumMatchesToFit)
        return notMeasured;
    const auto line = fit();
    double sum = 0.0;
    for (size_t i = 0; i < matchedInput.size(); ++i)
    {
        // Measured from the fitted line rather than the expected times, so a constant delay or a
        // steady drift adds nothing and just the scatter remains.
        const double residual = matchedOutput[i] - (line.slope * matchedInput[i] + line.intercept);
        sum += residual * residual;
    }
    return 1000.0 * std::sqrt (sum / static_cast<double> (matchedInput.size()));
}

double OnsetTiming::worstOffsetMs() const
{
    if (matchedInput.empty())
        return notMeasured;
    double worst = 0.0;
    for (size_t i = 0; i < matchedInput.size(); ++i)
        worst = std::max (worst, std::abs (matchedOutput[i] - stretch * matchedInput[i]));
    return 1000.0 * worst;
}
} // namespace vendril::quality
