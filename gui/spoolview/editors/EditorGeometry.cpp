/*
 * Converts pointer positions into slice numbers, values and handles for the round and square
 * editors, and lays out some of their parts. The functions keep no state, so a caller passes in
 * the size, and for a drag the previous point or slice, on each call. Circle calculations share
 * one centre, half the width along both axes, and so expect a square area.
 */
#include "gui/spoolview/editors/EditorGeometry.h"

#include "gui/spoolview/geometry/SpoolviewGeometry.h"

#include <cmath>
#include <cstdlib>

namespace EditorGeometry
{
namespace
{
juce::Point<float> centreOf (double width)
{
    return { (float) (width / 2.0), (float) (width / 2.0) };
}

/** The ray reaches twice the editor's width, so a wedge can be pulled past its full length. */
constexpr double rayLengthOfWidth = 2.0;

/** The fine handle's size, of the pad's side; half of it stays free at both ends of the strip. */
constexpr float fineHandleProportion = 0.05f;
} // namespace

juce::Rectangle<float> disc (float height)
{
    return { 0.04f * height, 0.04f * height, 0.92f * height, 0.92f * height };
}

double valueRadius (double width)
{
    return valueRadiusProportion * width / 2.0;
}

double innerRadius (double width)
{
    return (valueRingProportion * 0.25 + sliceGapProportion) * width / 2.0;
}

bool insidePie (juce::Point<float> point, double width)
{
    const double reach = (valueRingProportion + valueRadiusProportion + sliceGapProportion) * width / 2.0;
    return point.getDistanceFrom (centreOf (width)) <= reach;
}

// Returns -1 when there are no slices. With 16 slices, a fraction of 0.3 gives 4.8 and so slice 4.
int sliceAt (juce::Point<float> point, double width, int n)
{
    if (n <= 0)
        return -1;

    // fractionAt is below 1, so the product is below n except where rounding reaches n itself.
    const int slice = (int) std::floor (SpoolviewGeometry::fractionAt (point, centreOf (width)) * n);
    return juce::jmin (slice, n - 1);
}

// The value is 0 up to the inner radius and grows linearly to 1 one value radius further out.
double normalizedAt (juce::Point<float> point, double width)
{
    const double distance = point.getDistanceFrom (centreOf (width));
    return juce::jlimit (0.0, 1.0, (distance - innerRadius (width)) / valueRadius (width));
}

bool nearWedgeEnd (double pointer, double value)
{
    return std::abs (pointer - value) < grabTolerance;
}

// Drops the pointer perpendicularly onto the ray from the centre through the grab point, then
// rounds to whole pixels. With width 100, grab point (100, 50) and pointer (80, 20), t is 6000 /
// 40000 = 0.15 and the result is (80, 50).
juce::Point<float> projectOntoRay (juce::Point<float> pointer, juce::Point<float> grabPoint, double width)
{
    const auto centre = centreOf (width);
    const auto direction = (grabPoint - centre).toDouble();
    const double length = direction.getDistanceFromOrigin();

    // A grab exactly on the centre has no direction, and the division by length below would fail.
    if (length <= 0.0)
        return centre;

    const auto end = direction * (rayLengthOfWidth * width / length);
    const double t = juce::jlimit (0.0, 1.0, (pointer - centre).toDouble().getDotProduct (end) / end.getDotProduct (end));
    const auto projected = centre.toDouble() + end * t;
    return { (float) std::round (projected.x), (float) std::round (projected.y) };
}

juce::Array<SliceWrite> paintRamp (int previousSlice, double previousValue, int pointerSlice, double pointerValue, int n)
{
    // Takes the shorter way round the circle: from slice 14 to 1 of 16, d is -13, becomes 3, and
    // slices 15, 0 and 1 are written. Values from 0.2 to 0.8 then step through 0.4, 0.6 and 0.8.
    int d = pointerSlice - previousSlice;

    if (d > n / 2)
        d -= n;
    else if (d < -n / 2)
        d += n;

    juce::Array<SliceWrite> writes;

    if (d == 0 || previousSlice >= n)
    {
        writes.add ({ pointerSlice, pointerValue });
        return writes;
    }

    const int steps = std::abs (d);
    const int direction = d > 0 ? 1 : -1;

    // Starts at 1 because the previous slice already has its value; adding n keeps the remainder
    // from going negative when the ramp runs backwards past 0.
    for (int k = 1; k <= steps; ++k)
        writes.add ({ (previousSlice + n + k * direction) % n, previousValue + (pointerValue - previousValue) * k / steps });

    return writes;
}

juce::Array<bool> slicesInsideRange (int n, double begin, double end)
{
    juce::Array<bool> inside;
    // A wrapping range already covers slice 0. An end of 0 counts as the end of the circle, not as
    // a wrap. With 4 slices, 0.75 to 0.25 marks slices 0 and 3.
    bool current = 1.0 / n > begin || (end != 0.0 && begin >= end);

    for (int i = 0; i < n; ++i)
    {
        const double low = (double) i / n;
        const double high = (double) (i + 1) / n;
        const bool starts = low <= begin && begin < high;
        // An end exactly on a boundary belongs to the slice before it, while a begin there belongs
        // to the slice after.
        const bool ends = low < end && end <= high;

        if (starts)
            current = true;

        inside.add (current);

        // A range that begins and ends in one slice but wraps round the circle stays inside.
        if (current && ends && (! starts || end > begin))
            current = false;
    }

    return inside;
}

juce::Point<double> padPosition (juce::Point<float> point, juce::Point<float> padOrigin, float padSize)
{
    return { juce::jlimit (0.0, 1.0, ((double) point.x - padOrigin.x) / padSize),
             juce::jlimit (0.0, 1.0, 1.0 - ((double) point.y - padOrigin.y) / padSize) };
}

EnvelopeValues envelopeValuesAt (float x, float padLeft, float padSize)
{
    // The left half of the pad drives the first value and the right half the second: three
    // quarters across gives 1 and 0.5.
    const double across = 2.0 * ((double) x - padLeft) / padSize;
    return { juce::jlimit (0.0, 1.0, across), juce::jlimit (0.0, 1.0, across - 1.0) };
}

EnvelopeHandle chooseEnvelopeHandle (bool onAttack, bool onRelease, juce::Point<float> dragSoFar)
{
    // With both handles under the pointer the drag's direction decides; a tie, including no
    // movement yet, goes to release.
    if (onAttack && onRelease)
        return std::abs (dragSoFar.y) >= std::abs (dragSoFar.x) ? EnvelopeHandle::release : EnvelopeHandle::attack;

    if (onRelease)
        return EnvelopeHandle::release;

    return onAttack ? EnvelopeHandle::attack : EnvelopeHandle::none;
}

juce::Rectangle<float> fineStrip (float padOrigin, float padSize)
{
    const float s = fineHandleProportion * padSize;
    return { padOrigin + 1.1f * padSize - s / 2.0f, padOrigin + 0.1f * padSize - s, s + 1.0f, 2.0f * s + 0.8f * padSize };
}

double fineValueAt (float y, juce::Rectangle<float> strip, float padSize)
{
    // Half a handle is left out at each end, so the handle's centre spans the full range. For a
    // pad of 100 at origin 0, y 92.5 gives 0 and y 7.5 gives 1.
    const double a = fineHandleProportion * padSize;
    return juce::jlimit (0.0, 1.0, ((double) strip.getBottom() - a / 2.0 - y) / ((double) strip.getHeight() - a));
}
} // namespace EditorGeometry
