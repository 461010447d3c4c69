#include "dsp/stretch/vocoder/transients/V3TransientClassifier.h"

#include "dsp/stretch/vocoder/transients/V3TransientModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
constexpr double hitOnsetReach = 0.5; // hops from the centre within which a rising hit makes the frame its onset
constexpr double hitHoldReach = 1.5; // hops ahead of the centre within which a rising hit holds the frame
constexpr int attackSpan = 128; // samples from a hit's start within which it reaches attackShare of ...
constexpr int hitSpan = 1024; // ... the loudest of these samples from its start (also: the span of one hit)
constexpr float attackShare = 0.5f;
constexpr int strokeStep = attackSpan / 4; // samples per level step of a hit of several strokes
constexpr int shortestPeriod = 2 * attackSpan; // samples: the period of a 172 Hz note
constexpr int longestPeriod = 1102; // samples: the period of a 40 Hz note
constexpr int periodWindow = 512; // samples compared with the same span a period later
constexpr int periodStep = 4; // samples between the lags tried and between the samples compared
constexpr double periodLikeness = 0.6; // correlation of a note's span with the next period's
constexpr float periodShare = 0.7f; // of its first two periods' loudest: a low note's first period reaches it

// The period of the note starting at x[0] in samples (within periodStep), 0 when it is not a low
// note: the lag of the largest correlation of its first periodWindow samples with those a lag
// later, past the first lag where they are unlike (the correlation falls below 0), when that
// lag lies from shortestPeriod to longestPeriod and the correlation reaches periodLikeness.
// x[0] up to x[available - 1] are readable.
int notePeriod (const float* x, int available)
{
    const int longest = std::min (longestPeriod, available - periodWindow);
    double power = 0.0;
    for (int n = 0; n < periodWindow; n += periodStep)
        power += static_cast<double> (x[n]) * x[n];
    double best = periodLikeness;
    int period = 0;
    bool unlike = false;
    for (int lag = periodStep; lag <= longest; lag += periodStep)
    {
        double product = 0.0, lagged = 0.0;
        for (int n = 0; n < periodWindow; n += periodStep)
        {
            product += static_cast<double> (x[n]) * x[n + lag];
            lagged += static_cast<double> (x[n + lag]) * x[n + lag];
        }
        const double likeness = product / std::sqrt (power * lagged + tiny);
        unlike = unlike || likeness < 0.0;
        if (unlike && lag >= shortestPeriod && likeness > best)
        {
            best = likeness;
            period = lag;
        }
    }
    return period;
}

// Whether the sound starting at attack[0] is a hit: attack[-lead] up to attack[available - 1] are
// readable, span of them (at most hitSpan) are its own.
bool isHit (const float* attack, int lead, int span, int available)
{
    const auto loudest = [attack] (int from, int to) {
        float level = 0.0f;
        for (int i = from; i < to; ++i)
            level = std::max (level, std::abs (attack[i]));
        return level;
    };
    const float reached = loudest (0, std::min (attackSpan, span));
    const float top = loudest (0, span);
    if (reached >= attackShare * top)
        return true;
    // A low note reaches its level no sooner than its first crest, up to half a period in: it
    // starts at once when it reaches within its first period periodShare of the loudest of its
    // first two periods (a swell along a straight line reaches half of it), or of the span when
    // that is longer.
    if (const int period = notePeriod (attack, available); period > 0 && 2 * period <= available
                                                           && loudest (0, period) >= periodShare * std::max (top, loudest (0, 2 * period)))
        return true;
    // A first stroke reaches its own level at once (a note swelling on is still rising) and is a
    // hit of its own when it still sounds over what came before it until a louder stroke that
    // doubles the level within attackSpan (a note swelling on takes longer to double), or until
    // its loudest when it made most of its rise (in dB) within attackSpan: a hit rising on over
    // its strokes. Out of silence that rise has no measure and only the doubling counts.
    if (loudest (0, std::min (strokeStep, span)) < attackShare * reached)
        return false;
    const float before = loudest (-std::min (lead, V3TransientModel::table.holdLength), 0);
    int sounding = 0;
    while (sounding < span && loudest (sounding, std::min (sounding + strokeStep, span)) > before)
        sounding += strokeStep;
    sounding = std::min (sounding, span);
    if (before > V3TransientModel::table.quietShare * top && reached * reached > top * before && loudest (0, sounding) >= top)
        return true;
    for (int at = 0; at < sounding; at += strokeStep)
        if (attackShare * loudest (at, std::min (at + strokeStep, span)) > reached)
            return attackShare * loudest (at, std::min (at + attackSpan, span)) > loudest (std::max (at - attackSpan, 0), at);
    return false;
}
} // namespace

bool V3TransientClassifier::startsHit (const float* input, int frameLength, int start) noexcept
{
    const int lead = frameLength / 2 + start;
    return lead >= 0 && lead < frameLength && isHit (input + lead, lead, std::min (hitSpan, frameLength - lead), frameLength - lead);
}

void V3TransientClassifier::init (int fftSize)
{
    measures.resize (3, fftSize / 2);
    reset();
}

void V3TransientClassifier::reset() noexcept
{
    placedFrame = -1;
    placedStart = 0;
    followedFrame = -1;
    hit = {};
}

int V3TransientClassifier::classify (const Frame& frame)
{
    const Sums sums = measureRegions (frame);
    const double globalCentroid = sums.globalCentre / (sums.total + tiny);
    Weights weights = decide (frame, globalCentroid);
    hit = V3TransientModel::findHit (frame.windowedFrame, frame.input, frame.frameLength, frame.fftSize);
    if (! followHit (frame, weights) && followedFrame >= 0 && frame.frameIndex > followedFrame
        && (frame.frameIndex - followedFrame) * frame.analysisHop <= hitSpan)
    {
        // The later parts of a hit just followed (the loudest burst of a clap some 10 ms after its
        // first) look new against the reference; an onset there would move the hit a second time.
        replaceStates (frame, HrbTransientState_t::onset, HrbTransientState_t::steady);
        weights.onset = 0.0;
        weights.anyOnset = false;
    }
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

bool V3TransientClassifier::followHit (const Frame& frame, Weights& weights)
{
    using State = HrbTransientState_t;
    if (! hit.rises && ! hit.builds)
        return false;
    const int start = hit.rises ? hit.start : hit.buildStart;
    const double hops = start / static_cast<double> (frame.analysisHop);
    const bool onset = std::abs (hops) <= hitOnsetReach;
    if (! onset && (hops < 0.0 || hops > hitHoldReach))
        return false;
    // A hit reaches its level at once; a note swelling out of silence rises over the silence too,
    // but goes on rising long after.
    if (! startsHit (frame.input, frame.frameLength, start))
        return false;
    // A region the frame before made an onset is left as it is where this frame is the hit's
    // onset or that frame followed a hit: it has just emitted its transient. Otherwise that onset
    // came from the spectral measures, with the hit this frame waits for in the far end of its
    // window, where it could not be moved; played as steady here, the region would put the hit
    // where this frame's input holds it, ahead of where the stretch puts it.
    const bool previousFollowed = followedFrame >= 0 && followedFrame == frame.frameIndex - 1;
    for (int k = 0; k < frame.peakCount; ++k)
    {
        const int bin = frame.peaks[k];
        State& next = frame.state[bin];
        if (next == State::onset || (frame.previousState[bin] == State::onset && (onset || previousFollowed)))
            continue;
        const double weight = static_cast<double> (bin) * measures[2][k];
        if (onset)
        {
            if (next == State::hold)
                weights.hold -= weight;
            next = State::onset;
            weights.onset += weight;
            weights.anyOnset = true;
        }
        else if (next == State::steady)
        {
            next = State::hold;
            weights.hold += weight;
        }
    }
    // The stream's first frame finds new whatever the stream starts in: the frames after it
    // still need their own onsets to follow it.
    if (onset && frame.frameIndex > 1)
        followedFrame = frame.frameIndex;
    return onset;
}

int V3TransientClassifier::findShift (const Frame& frame)
{
    const int reach = V3TransientModel::placementReach (frame.frameLength, frame.analysisHop, frame.ratioInUse);
    // Rule 2 of the model. A start beyond the reach is the last one moved by its start when it
    // lies where that one lies now, a hop further back per frame since, within an envelope step.
    if (hit.start == hit.loudest)
        return std::abs (hit.loudest) <= reach ? hit.loudest : 0;
    const int hops = frame.frameIndex - placedFrame;
    const bool placed = placedFrame >= 0 && hops > 0
                        && std::abs (hit.start - (placedStart - hops * frame.analysisHop)) <= V3TransientModel::table.envelopeStep;
    if (std::abs (hit.start) > reach && placed)
        return 2 * std::abs (hit.loudest) <= frame.analysisHop ? hit.loudest : 0;
    placedFrame = frame.frameIndex;
    placedStart = hit.start;
    return std::clamp (hit.start, -reach, reach);
}

void V3TransientClassifier::replaceStates (const Frame& frame, HrbTransientState_t from, HrbTransientState_t to)
{
    for (int k = 0; k < frame.peakCount; ++k)
        if (frame.state[frame.peaks[k]] == from)
            frame.state[frame.peaks[k]] = to;
}
