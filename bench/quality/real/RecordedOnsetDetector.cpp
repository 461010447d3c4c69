/*
 * Finds onsets in two passes over the signal's power: the first finds the loudest window, which
 * sets the gate, and the second compares each window with the context before it. Consecutive
 * windows that pass both the rise and the gate form a run, and a run yields at most one onset,
 * reported when it ends.
 */
#include "bench/quality/real/RecordedOnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace vendril::quality
{
RecordedOnsetDetector::RecordedOnsetDetector (double rate)
    : sampleRate (rate)
{
}

std::vector<double> RecordedOnsetDetector::detect (const std::vector<double>& samples) const
{
    return times (detectRises (samples));
}

std::vector<double> RecordedOnsetDetector::times (const std::vector<Onset>& onsets)
{
    std::vector<double> seconds;
    for (const auto& onset : onsets)
        seconds.push_back (onset.seconds);
    return seconds;
}

std::vector<RecordedOnsetDetector::Onset> RecordedOnsetDetector::detectRises (const std::vector<double>& samples) const
{
    const auto frames = [this] (double seconds) { return std::max (1L, std::lround (seconds * sampleRate)); };
    const long total = static_cast<long> (samples.size()), window = frames (windowSeconds), context = frames (contextSeconds),
               refractory = frames (refractorySeconds);

    // Prefix sums of the power make every window's mean one subtraction.
    std::vector<double> power (samples.size() + 1, 0.0);
    for (size_t i = 0; i < samples.size(); ++i)
        power[i + 1] = power[i] + samples[i] * samples[i];
    const auto mean = [&power] (long from, long length) {
        return (power[static_cast<size_t> (from + length)] - power[static_cast<size_t> (from)]) / static_cast<double> (length);
    };

    double loudest = 0.0;
    for (long n = 0; n + window <= total; ++n)
        loudest = std::max (loudest, mean (n, window));
    // Covers silence, and also a signal shorter than one window, for which the loop above never
    // runs.
    if (loudest <= 0.0)
        return {};
    // The floor keeps digital silence before a hit from making any rise infinite.
    const double floor = loudest * 1e-7, gate = loudest * std::pow (10.0, -gateDb / 10.0), rise = std::pow (10.0, riseDb / 10.0),
                 strokeDip = std::pow (10.0, strokeDipDb / 10.0);

    std::vector<Onset> onsets;
    // Starting more than one refractory distance before frame 0 lets an onset at the very first
    // frame through.
    long best = -1, last = -refractory - 1, lastFirm = -refractory - 1;
    double bestRatio = 0.0, runLoudest = 0.0;
    bool strokeEnded = false;
    // An onset at the gate's edge holds off only the next one at the edge.
    const auto reportBest = [&] {
        if (best < 0)
            return;
        const Onset onset { static_cast<double> (best) / sampleRate, 10.0 * std::log10 (bestRatio), 10.0 * std::log10 (runLoudest / gate) };
        const bool firm = onset.gateMarginDb >= gateEdgeDb;
        if (best - (firm ? lastFirm : last) < refractory)
            return;
        onsets.push_back (onset);
        last = best;
        if (firm)
            lastFirm = best;
    };
    for (long n = 0; n + window <= total; ++n)
    {
        // Before the first context has passed, the frames before the signal count as silence.
        const long from = std::max (0L, n - context);
        // Dividing by the full context rather than by the frames available is what counts the
        // missing part as silence: 10 ms into the signal, the sum is spread over 30 ms.
        const double before = n > from ? mean (from, n - from) * static_cast<double> (n - from) / static_cast<double> (context) : 0.0;
        const double now = mean (n, window);
        const double ratio = (now + floor) / (before + floor);
        if (ratio >= rise && now >= gate)
        {
            // 6 dB is a power ratio of about 3.98: after a best ratio of 100, a window below about
            // 25 ends the stroke, and a later 150 no longer moves the onset.
            strokeEnded = strokeEnded || (best >= 0 && ratio < bestRatio / strokeDip);
            if (! strokeEnded && (best < 0 || ratio > bestRatio))
            {
                best = n;
                bestRatio = ratio;
            }
            runLoudest = std::max (runLoudest, now);
            continue;
        }
        reportBest();
        // `bestRatio` needs no reset, since a negative `best` makes the next run's first window
        // replace it.
        best = -1;
        runLoudest = 0.0;
        strokeEnded = false;
    }
    // Reports a run still open when the signal ends.
    reportBest();
    return onsets;
}
} // namespace vendril::quality
