#include "dsp/stretch/vocoder/V3TransientClassifier.h"

#include "dsp/vector/VectorOps.h"

#include <algorithm>

namespace
{
constexpr double tiny = 1.0e-24;
constexpr double negligibleChange = 1.0e-14;
constexpr double changeThreshold = 0.75; // below: the region is steady
constexpr double onsetChange = 5.0; // a fresh onset needs this much change
constexpr double globalShare = 0.4; // share of the weighted energy that decides globally
constexpr double globalHoldFactor = 0.75;
constexpr float protectRatio = 0.5f; // strong compression protects its regions
constexpr double centroidLow = -0.2, centroidHigh = 0.1; // centroid thresholds per eighth-frame hop
constexpr double transientModeLow = -0.5, transientModeHigh = 0.5;
constexpr int attackReach = 256; // samples before the loudest one searched for the start of a hit
constexpr float attackShare = 0.7f; // of the loudest sample: where a hit's first strong cycle begins
constexpr float quietShare = 0.1f; // of the loudest sample: the quiet a hit rises from
constexpr int quietLength = 48; // samples of it (a millisecond; longer than a kick's zero crossings)
} // namespace

void V3TransientClassifier::init (int fftSize)
{
    measures.resize (3, fftSize / 2);
}

int V3TransientClassifier::classify (const Frame& frame)
{
    const Sums sums = measureRegions (frame);
    const double globalCentroid = sums.globalCentre / (sums.total + tiny);
    const Weights weights = decide (frame, globalCentroid);
    int shift = weights.anyOnset ? findShift (frame) : 0;

    const int position = frame.transientPosition;
    const int reduced = frame.reducedTransientPosition;
    if (position <= frame.frameLength / 2 && position >= reduced - frame.analysisHop)
    {
        if (position < 0)
            return shift;
        if (position > reduced)
        {
            replaceStates (frame, HrbTransientState_t::onset, HrbTransientState_t::hold);
            return shift;
        }
        replaceStates (frame, HrbTransientState_t::hold, HrbTransientState_t::onset);
        return reduced;
    }

    const double hopFraction = frame.analysisHop / (frame.frameLength / 8.0);
    const double low = frame.transientMode ? transientModeLow : centroidLow;
    if (weights.onset / sums.total > globalShare)
        replaceStates (frame, HrbTransientState_t::hold, HrbTransientState_t::onset);
    else if (weights.hold / sums.total > globalShare && globalCentroid < hopFraction * low)
        replaceStates (frame, HrbTransientState_t::onset, HrbTransientState_t::hold);
    else if (weights.protect / sums.total > globalShare)
        replaceStates (frame, HrbTransientState_t::steady, HrbTransientState_t::protect);
    return shift;
}

V3TransientClassifier::Sums V3TransientClassifier::measureRegions (const Frame& frame)
{
    const float* m = frame.magnitude;
    const float* r = frame.reference;
    const float* t = frame.timeProduct;
    float* change = measures[0];
    float* centroid = measures[1];
    float* energy = measures[2];
    const int lowBins = std::max (frame.fftSize / 256, 1);
    const int bins = frame.binCount;

    // The lowest bins are too narrow to measure one by one: they form one block.
    double lowChange = 0.0, lowEnergy = 0.0, lowReference = 0.0, lowTime = 0.0;
    for (int bin = 1; bin < std::min (lowBins, bins); ++bin)
    {
        const double difference = static_cast<double> (m[bin]) - r[bin];
        if (difference * difference > negligibleChange)
            lowChange += difference * difference;
        lowEnergy += static_cast<double> (m[bin]) * m[bin];
        lowReference += static_cast<double> (r[bin]) * r[bin];
        lowTime += t[bin];
    }
    lowEnergy += tiny;
    lowReference += tiny;
    const int lowPeaks = std::min (std::max (lowBins - 2, 0), frame.peakCount);
    for (int k = 0; k < lowPeaks; ++k)
    {
        change[k] = static_cast<float> (lowChange / lowReference);
        centroid[frame.peaks[k]] = static_cast<float> (-lowTime / lowEnergy);
        energy[k] = 1.0f;
    }

    double timeSum = lowTime, regionEnergySum = 0.0;
    int bin = std::max (lowBins - 2, 0);
    for (int k = lowPeaks; k < frame.peakCount; ++k)
    {
        const int peak = frame.peaks[k];
        double regionChange = 0.0, reference = 0.0, regionEnergy = 0.0, regionTime = 0.0;
        for (; bin < bins && frame.regionMap[bin] <= peak; ++bin)
        {
            const double difference = static_cast<double> (m[bin]) - r[bin];
            if (difference * difference > negligibleChange)
                regionChange += difference * difference;
            reference += static_cast<double> (r[bin]) * r[bin];
            regionEnergy += static_cast<double> (m[bin]) * m[bin];
            regionTime += t[bin];
        }
        regionEnergy += tiny;
        change[k] = static_cast<float> (regionChange / (reference + tiny));
        energy[k] = static_cast<float> (regionEnergy);
        centroid[peak] = static_cast<float> (-regionTime / regionEnergy);
        timeSum += regionTime;
        regionEnergySum += regionEnergy;
    }
    Sums sums;
    sums.total = lowEnergy + tiny + regionEnergySum;
    sums.globalCentre = -timeSum;
    return sums;
}

V3TransientClassifier::Weights V3TransientClassifier::decide (const Frame& frame, double globalCentroid)
{
    using State = HrbTransientState_t;
    const float* change = measures[0];
    const float* centroid = measures[1];
    const float* energy = measures[2];
    const double hopFraction = frame.analysisHop / (frame.frameLength / 8.0);
    const double low = frame.transientMode ? transientModeLow : centroidLow;
    const double high = frame.transientMode ? transientModeHigh : centroidHigh;
    const double globalHoldLimit = std::max (1.0, hopFraction) * low * globalHoldFactor;

    Weights weights;
    for (int k = 0; k < frame.peakCount; ++k)
    {
        const int bin = frame.peaks[k];
        const State previous = frame.previousState[bin];
        const double weight = static_cast<double> (bin) * energy[k];
        State next = State::steady;
        if (change[k] <= changeThreshold)
            next = State::steady;
        // A region whose onset was the previous frame has just been emitted: holding it would
        // keep the magnitude from before its transient (silence at a stream's start) and turn
        // the next frame into a second onset of the same transient.
        else if (previous != State::onset && (centroid[bin] <= low * hopFraction || globalCentroid <= globalHoldLimit))
        {
            next = State::hold;
            weights.hold += weight;
        }
        else if (centroid[bin] < high * hopFraction || previous == State::hold)
        {
            if ((change[k] > onsetChange && previous != State::onset) || previous == State::hold)
            {
                next = State::onset;
                weights.onset += weight;
                weights.anyOnset = true;
            }
        }
        else if (frame.pendingRatio != frame.ratioInUse && previous == State::onset)
        {
            next = State::hold;
            weights.hold += weight;
        }
        else if (frame.ratioInUse < protectRatio)
        {
            next = State::protect;
            weights.protect += weight;
        }
        frame.state[bin] = next;
    }
    return weights;
}

int V3TransientClassifier::findShift (const Frame& frame)
{
    const int length = frame.frameLength;
    const auto& ops = vectorOps();
    ops.absolute (frame.windowedFrame, length);
    float peak = 0.0f;
    int index = 0;
    ops.maxWithIndex (frame.windowedFrame, &peak, &index, length);
    // The onset is placed by the hit's first strong cycle, not by its loudest sample: a kick's
    // body swells over its first cycles, and the window weights the frame towards its centre, so
    // the loudest sample trails the hit by up to 250 samples when the hit lies ahead of the
    // centre. Placed by it, such a kick landed up to 5 ms early when compressed and late when
    // stretched. Only a hit that rises out of quiet within the reach is walked back: in a sound
    // that swells slowly (a ramp) the walk found a sample almost as loud hundreds of samples
    // earlier and moved the whole frame. The walk matters more the larger the time factor: a hit
    // placed by its loudest sample lands (ratio - 1) times that sample's lead late, 3 ms for a
    // kick at a factor of 3.
    const int loudest = index <= length / 2 ? index : index - length;
    int attack = loudest;
    int quietRun = 0;
    bool quiet = false;
    for (int offset = std::max (loudest - attackReach - quietLength, -length / 2); offset < loudest; ++offset)
    {
        const float level = frame.windowedFrame[offset >= 0 ? offset : length + offset];
        quietRun = level < quietShare * peak ? quietRun + 1 : 0;
        if (quietRun >= quietLength)
        {
            quiet = true;
            attack = loudest;
        }
        else if (quiet && attack == loudest && level >= attackShare * peak)
            attack = offset;
    }
    if (quiet)
        index = attack >= 0 ? attack : length + attack;
    // An onset within a hop of the centre is moved to where the ratio puts it, and with the short
    // hops of time factors above 3.2 within a sixteenth of the frame: there the onset frame may
    // find a hit just over a hop behind its centre, and left where it was the hit landed
    // (ratio - 1) times that late (a hat 9-10 ms late at a factor of 4).
    const int reach = std::max (frame.analysisHop, length / 16);
    if (index <= reach)
        return index;
    if (index > length - reach)
        return index - length;
    return 0;
}

void V3TransientClassifier::replaceStates (const Frame& frame, HrbTransientState_t from, HrbTransientState_t to)
{
    for (int k = 0; k < frame.peakCount; ++k)
        if (frame.state[frame.peaks[k]] == from)
            frame.state[frame.peaks[k]] = to;
}
