/*
 * Turns pointer positions into loop positions, and sample overviews into a ring-shaped waveform.
 * Positions are fractions of one turn, running clockwise from the top. A drag goes from fractionAt
 * through an optional grid to dragStep, which uses the wrap functions and returns what to write
 * instead of writing it. Nothing here keeps state between calls.
 */
#include "gui/spoolview/geometry/SpoolviewGeometry.h"

#include <cmath>

namespace SpoolviewGeometry
{
namespace
{
constexpr int numPoints = LibraryLimits::overviewPairs;

// Before the first grid entry the walk compares with a point far below every fraction, so the
// first entry always wins over it.
constexpr double beforeFirstEntry = -100.0;
} // namespace

double fractionAt (juce::Point<float> point, juce::Point<float> centre)
{
    // Passing x before the upward y puts zero at the top and turns clockwise: a point straight
    // right gives 0.25, one straight left gives -0.25 and becomes 0.75.
    const double f = std::atan2 ((double) point.x - centre.x, (double) centre.y - point.y) / juce::MathConstants<double>::twoPi;
    return f < 0.0 ? f + 1.0 : f;
}

double snapToGrid (double f, const juce::Array<double>& grid)
{
    double previous = beforeFirstEntry;
    double result = f;

    for (const double entry : grid)
    {
        if (entry > f)
        {
            // Needs an ascending grid. Between 0.25 and 0.5, 0.3 goes to 0.25, and the tie at
            // 0.375 also takes the lower entry. At or beyond the last entry f stays as it is.
            result = (f - previous) <= (entry - f) ? previous : entry;
            break;
        }
        previous = entry;
    }

    // The end of the turn is the same place as its start, so a snap to 1 is returned as 0.
    return result == 1.0 ? 0.0 : result;
}

double wrapLength (double length)
{
    if (length > 1.0)
        return length - 1.0;
    // A length lies above 0 and up to 1, so 0 becomes a full turn and -0.25 becomes 0.75. One turn
    // is corrected at most, which suits differences of two fractions.
    if (length <= 0.0)
        return length + 1.0;
    return length;
}

double wrapBegin (double begin)
{
    if (begin >= 1.0)
        return begin - 1.0;
    // A begin lies from 0 up to but not including 1, so here 1 becomes 0, unlike a length.
    if (begin < 0.0)
        return begin + 1.0;
    return begin;
}

DragTarget chooseTarget (int beginDistance, int endDistance, float grabRadius, bool release)
{
    // A release always picks a marker, however far away; equal distances go to the end marker.
    if (release || (float) beginDistance < grabRadius || (float) endDistance < grabRadius)
        return beginDistance < endDistance ? DragTarget::beginMarker : DragTarget::endMarker;
    return DragTarget::range;
}

DragWrites dragStep (DragTarget target, double p, double dragStart, double begin, double end, bool release)
{
    DragWrites writes;

    if (target == DragTarget::range)
    {
        writes.writeBegin = true;
        // The length is left alone, so the end moves along. Dragging from 0.9 to 0.1 with begin at
        // 0.95 gives 0.15.
        writes.begin = wrapBegin (begin + (p - dragStart));
        return writes;
    }

    const bool beginMarker = target == DragTarget::beginMarker;
    if (target == DragTarget::none || (! release && (beginMarker ? begin : end) == p))
        return writes;

    writes.writeLength = true;
    // The other marker stays put. With end at 0.6, moving begin to 0.8 gives -0.2, wrapped to 0.8;
    // dropping one marker on the other gives the full turn.
    writes.length = wrapLength (beginMarker ? end - p : p - begin);
    writes.writeBegin = beginMarker;
    // Set for both markers, but it counts only when writeBegin is true.
    writes.begin = p;
    return writes;
}

juce::Array<juce::Point<float>> waveformTrace (const PreparedSample::Overview& forward, const PreparedSample::Overview& reversed,
                                               const SliceReverse& slices, bool globalReverse, bool upperTrace,
                                               juce::Point<float> centre, float outerRadius)
{
    // A loop still loading, or an empty key, has lists too short to name a slice: then the whole
    // loop is one forward slice.
    const bool hasSlices = slices.boundaries.size() >= 2 && ! slices.reversed.isEmpty();
    const int numFlags = hasSlices ? slices.reversed.size() : 1;
    // A boundary past the list's end reads as 1, which lets the last slice run to the end of the
    // loop.
    const auto boundary = [&] (int i) { return i < slices.boundaries.size() ? slices.boundaries.getUnchecked (i) : 1.0; };

    double start = hasSlices ? boundary (0) : 0.0;
    double end = hasSlices ? boundary (1) : 1.0;
    bool sliceReversed = hasSlices && slices.reversed.getUnchecked (0);
    int next = 1;

    juce::Array<juce::Point<float>> points;
    points.ensureStorageAllocated (numPoints);

    for (int j = 0; j < numPoints; ++j)
    {
        double f = (double) j / numPoints;

        if (f >= end)
        {
            // Past the last slice no points are added, so the trace can hold fewer than numPoints.
            if (next >= numFlags)
                continue;
            sliceReversed = slices.reversed.getUnchecked (next);
            start = boundary (next);
            ++next;
            end = boundary (next);
        }

        // Finds the slice's place in the backward overview. For a slice from 0.25 to 0.5, 0.3
        // becomes 0.55, which mirrors 0.45 of the forward loop.
        if (sliceReversed)
            f = f - start + (1.0 - end);

        // A reversed slice in a reversed loop plays forward again, so equal flags choose the
        // forward overview.
        const auto& overview = sliceReversed == globalReverse ? forward : reversed;
        // Rounding at a reversed slice's end can reach 512; negative values come from slices
        // whose lists disagree.
        const auto& pair = overview[(size_t) juce::jlimit (0, numPoints - 1, (int) std::floor (f * numPoints))];

        // Levels from -1 to 1 become radii from 0 to 1, with silence at 0.5. The limits hold the
        // two traces apart, so silence still shows as a thin band.
        const float h = upperTrace ? juce::jlimit (0.5f + minimumTraceHalfWidth, 1.0f, (pair.maximum + 1.0f) / 2.0f)
                                   : juce::jlimit (-1.0f, 0.5f - minimumTraceHalfWidth, (pair.minimum + 1.0f) / 2.0f);

        // The angle follows j, not the remapped f: slices change which audio is shown, never where
        // on the ring it appears.
        const float angle = juce::MathConstants<float>::twoPi * (float) j / (float) numPoints;
        points.add (centre.getPointOnCircumference (outerRadius * h, angle));
    }

    return points;
}
} // namespace SpoolviewGeometry
