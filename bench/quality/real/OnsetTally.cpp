#include "bench/quality/real/OnsetTally.h"

#include "bench/quality/metrics/OnsetTiming.h"
#include "bench/quality/real/FftwOwners.h"
#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace vendril::quality
{
namespace
{
struct OnsetMatch
{
    size_t expectedIndex, foundIndex;
};

/** Pairs each expected onset (input time x stretch) with a found one within the match tolerance,
    closest pairs first and each onset used once, as the generated bench matches; found onsets
    marked in `matchedLast` only after every other. */
std::vector<OnsetMatch> matchOnsets (const std::vector<double>& expectedSeconds, double stretch, const std::vector<double>& found,
                                     const std::vector<bool>& matchedLast = {})
{
    struct Pair
    {
        double distance;
        OnsetMatch match;
    };
    std::vector<Pair> pairs;
    for (size_t e = 0; e < expectedSeconds.size(); ++e)
        for (size_t f = 0; f < found.size(); ++f)
            if (const double distance = std::abs (found[f] - expectedSeconds[e] * stretch); distance <= OnsetTiming::matchToleranceSeconds)
                pairs.push_back ({ distance, { e, f } });
    const auto last = [&matchedLast] (const Pair& pair) { return ! matchedLast.empty() && matchedLast[pair.match.foundIndex]; };
    std::sort (pairs.begin(), pairs.end(), [&last] (const Pair& a, const Pair& b) { return last (a) != last (b) ? last (b) : a.distance < b.distance; });
    std::vector<bool> expectedUsed (expectedSeconds.size()), foundUsed (found.size());
    std::vector<OnsetMatch> matches;
    for (const auto& [distance, match] : pairs)
        if (! expectedUsed[match.expectedIndex] && ! foundUsed[match.foundIndex])
        {
            expectedUsed[match.expectedIndex] = foundUsed[match.foundIndex] = true;
            matches.push_back (match);
        }
    return matches;
}
} // namespace

OnsetTally::OnsetTally (double rate)
    : sampleRate (rate),
      detector (rate)
{
}

std::vector<double> OnsetTally::varispeed (const std::vector<double>& input, double stretch)
{
    if (input.empty())
        return {};
    const auto frames = static_cast<size_t> (std::lround (static_cast<double> (input.size()) * stretch));
    const double last = static_cast<double> (input.size() - 1);
    std::vector<double> output (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const double position = std::min (static_cast<double> (i) / stretch, last);
        const auto index = static_cast<size_t> (position);
        const size_t next = std::min (index + 1, input.size() - 1);
        output[i] = input[index] + (position - static_cast<double> (index)) * (input[next] - input[index]);
    }
    return output;
}

std::vector<double> OnsetTally::withoutShiftedPastNyquist (const std::vector<double>& input, double pitch) const
{
    if (pitch <= 1.0 || input.empty())
        return input;
    // Zeros after the signal keep the filter's ringing at the end from wrapping onto its start.
    const auto size = static_cast<int> (input.size() + input.size() / 2 + 8192);
    const int bins = size / 2 + 1;
    std::unique_ptr<double, FftwFree> time (fftw_alloc_real (static_cast<size_t> (size)));
    std::unique_ptr<fftw_complex, FftwFree> spectrum (fftw_alloc_complex (static_cast<size_t> (bins)));
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> forward (fftw_plan_dft_r2c_1d (size, time.get(), spectrum.get(), FFTW_ESTIMATE));
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> backward (fftw_plan_dft_c2r_1d (size, spectrum.get(), time.get(), FFTW_ESTIMATE));
    if (time == nullptr || spectrum == nullptr || forward == nullptr || backward == nullptr)
        throw std::runtime_error ("FFTW could not plan a transform");
    std::copy (input.begin(), input.end(), time.get());
    std::fill (time.get() + input.size(), time.get() + size, 0.0);
    fftw_execute (forward.get());

    // Bin k lies at k / size of the rate: the edge is 0.5 / pitch of it, the slope below it.
    const double edge = 0.5 / pitch * size, slope = slopeHz / sampleRate * size;
    for (int k = 0; k < bins; ++k)
    {
        const double below = edge - k;
        const double gain = below <= 0.0 ? 0.0 : (below >= slope ? 1.0 : 0.5 - 0.5 * std::cos (pi<double> * below / slope));
        spectrum.get()[k][0] *= gain / size;
        spectrum.get()[k][1] *= gain / size;
    }
    fftw_execute (backward.get());
    return { time.get(), time.get() + input.size() };
}

OnsetTally::Counts OnsetTally::count (const std::vector<double>& output, const std::vector<double>& input, const std::vector<double>& inputOnsets,
                                      const std::vector<bool>& placed, const std::vector<double>& unheardHits, double stretch, double pitch) const
{
    const auto foundRises = detector.detectRises (output);
    const auto found = RecordedOnsetDetector::times (foundRises);
    // An onset at the gate's edge takes no hit's place from a firm one: pre-echo that rises to the
    // gate just ahead of a hit is matched only where no firm onset is.
    std::vector<bool> atGateEdge (found.size());
    for (size_t f = 0; f < found.size(); ++f)
        atGateEdge[f] = foundRises[f].gateMarginDb < knifeEdgeDb;
    const auto matches = matchOnsets (inputOnsets, stretch, found, atGateEdge);

    // An onset's rise is placed right whether the engine keeps it at the input's pace (a hit:
    // the detector reads it at input time x stretch) or stretches it with the rest (a swell: the
    // detector reads it where it reads the varispeed's). Over a rise slower than the detector's
    // window the two readings differ, and each is an ideal engine's output, so an onset's error is
    // its distance from the span between them, and none inside it.
    const auto referenceRises = detector.detectRises (varispeed (withoutShiftedPastNyquist (input, pitch), stretch));
    const auto referenceFound = RecordedOnsetDetector::times (referenceRises);
    std::vector<bool> foundInReference (inputOnsets.size()), referenceMatched (referenceFound.size());
    std::vector<double> earliest (inputOnsets.size()), latest (inputOnsets.size());
    for (size_t e = 0; e < inputOnsets.size(); ++e)
        earliest[e] = latest[e] = inputOnsets[e] * stretch;
    for (const auto& match : matchOnsets (inputOnsets, stretch, referenceFound))
    {
        referenceMatched[match.foundIndex] = true;
        const size_t e = match.expectedIndex;
        const auto& rise = referenceRises[match.foundIndex];
        foundInReference[e] = rise.riseDb >= RecordedOnsetDetector::riseDb + knifeEdgeDb && rise.gateMarginDb >= knifeEdgeDb;
        earliest[e] = std::min (earliest[e], referenceFound[match.foundIndex]);
        latest[e] = std::max (latest[e], referenceFound[match.foundIndex]);
    }

    Counts counts;
    std::vector<bool> foundInOutput (inputOnsets.size()), matchedInOutput (found.size());
    for (const auto& match : matches)
    {
        const size_t e = match.expectedIndex;
        foundInOutput[e] = matchedInOutput[match.foundIndex] = true;
        if (placed[e])
        {
            const double at = found[match.foundIndex];
            counts.offsetsMs.push_back ((at < earliest[e] ? at - earliest[e] : (at > latest[e] ? at - latest[e] : 0.0)) * 1000.0);
            counts.offsetOnsetSeconds.push_back (inputOnsets[e]);
        }
    }

    const double outputSeconds = static_cast<double> (output.size()) / sampleRate;
    for (size_t e = 0; e < inputOnsets.size(); ++e)
        if (placed[e] && inputOnsets[e] * stretch < outputSeconds)
        {
            ++counts.expected;
            if (! foundInOutput[e] && ! foundInReference[e])
                ++counts.missedInReference;
        }
    counts.found = static_cast<int> (counts.offsetsMs.size());
    counts.missed = counts.expected - counts.found;
    counts.extra = static_cast<int> (found.size() - matches.size());

    std::vector<double> unmatched;
    for (size_t f = 0; f < found.size(); ++f)
        if (! matchedInOutput[f])
        {
            if (atGateEdge[f])
                ++counts.extraAtEdges;
            else
                unmatched.push_back (found[f]);
        }
    // Also at the edge: an extra where the varispeed has an onset the input has not (a swell
    // steepened past the threshold, strokes stretched apart past the detector's refractory time),
    // or at a placed hit the input's detection passed over.
    std::vector<double> excused;
    for (size_t f = 0; f < referenceFound.size(); ++f)
        if (! referenceMatched[f])
            excused.push_back (referenceFound[f]);
    for (const double hit : unheardHits)
        excused.push_back (hit * stretch);
    counts.extraAtEdges += static_cast<int> (matchOnsets (excused, 1.0, unmatched).size());
    return counts;
}
} // namespace vendril::quality
