#pragma once

#include <vector>

namespace vendril::quality
{
/** Measures the pitch of one short note of a monophonic phrase, where the bench's tone meter
    needs more frames than a note has: the frequency f near the nominal one at which the summed
    magnitudes of the Hann-windowed spectrum at f, 2f … `harmonics` f peak, searched in two-cent
    steps within `searchCents` and refined by golden-section search to a hundredth of a cent.
    Only the middle of the note is used, past its attack and before its release. */
class NotePitch
{
public:
    static constexpr int harmonics = 4;
    static constexpr double searchCents = 80.0;
    /** Notes shorter than this (after the middle is taken) are not measured, in seconds. */
    static constexpr double shortestSeconds = 0.04;
    /** Longest part of a note measured, in seconds. */
    static constexpr double longestSeconds = 0.15;
    /** Notes whose measured part holds fewer periods of the nominal pitch than this are not
        measured either. The Hann window's main lobe spans +-2 / its length: with fewer periods
        it reaches past 40 % of the way to the next harmonic, and whatever else sounds near the
        note's partials (the next note, which an engine's long frames smear into a short one)
        moves the reading by cents while the note's own pitch does not. */
    static constexpr double fewestPeriods = 5.0;

    explicit NotePitch (double sampleRate);

    /** Pitch of samples[from, to) in cents against nominalHz; NaN for a note too short or silent. */
    double centsFrom (const std::vector<double>& samples, long from, long to, double nominalHz) const;

private:
    double strength (const std::vector<double>& window, const double* samples, double hz) const;

    double sampleRate;
};
} // namespace vendril::quality
