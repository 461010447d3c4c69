#pragma once

#include <vector>

namespace vendril::quality
{
/** How the onsets found in a stretched output compare with where the input's onsets should land. */
class OnsetTiming
{
public:
    /** A found onset further than this from every expected one is an extra, in seconds. */
    static constexpr double matchToleranceSeconds = 0.03;

    /** Pairs each expected onset (input time x stretch) with the nearest unclaimed found onset
        within the tolerance, closest pairs first, and adds them to the tally. */
    void add (const std::vector<double>& foundSeconds, const std::vector<double>& inputOnsetSeconds, double stretch);

    int getFound() const noexcept { return found; }
    int getMatched() const noexcept { return static_cast<int> (matchedInput.size()); }
    int getExpected() const noexcept { return expected; }

    /** Least-squares slope of found against input times, relative to the stretch, in percent. */
    double slopeErrorPercent() const;

    /** Mean of found minus expected time, in milliseconds. */
    double meanOffsetMs() const;

    /** RMS distance of the found times from the fitted line, in milliseconds. */
    double jitterMs() const;

    /** The largest distance of a matched onset from where it should land (input time x stretch),
        in milliseconds. */
    double worstOffsetMs() const;

private:
    struct Fit
    {
        double slope;
        double intercept;
    };
    Fit fit() const;

    int found = 0;
    int expected = 0;
    double stretch = 1.0;
    std::vector<double> matchedInput;
    std::vector<double> matchedOutput;
};
} // namespace vendril::quality
