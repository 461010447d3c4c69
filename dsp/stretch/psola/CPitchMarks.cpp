/*
 * Keeps pitch marks in one growable array, of which the first count records are the list and the
 * rest is room. Adding appends at count and grows a full array, while removing and trimming lower
 * count and keep the room. reserve and assign both set fixedSize, after which reserve refuses and
 * assign takes only what fits. Growing may move the array, so a pointer from getMarks must be
 * fetched again after marks are added.
 */
#include "dsp/stretch/psola/CPitchMarks.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchObjectFactory.h"
#include "dsp/vector/DspMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CPitchMarks::~CPitchMarks()
{
    dspFree (marks);
}

void CPitchMarks::clear()
{
    // capacity and fixedSize stay as they are, so a reserved list is still reserved after
    // clearing.
    if (marks != nullptr)
        std::fill (marks, marks + capacity, PitchMark {});
    count = 0;
}

void CPitchMarks::keepLast (int n)
{
    n = std::clamp (n, 0, count);
    // Source and target overlap when more than half is kept, hence memmove: with 5 marks and n =
    // 3, records 2 to 4 move to 0 to 2.
    std::memmove (marks + 0, marks + (count - n), sizeof (PitchMark) * static_cast<size_t> (n));
    count = n;
}

int CPitchMarks::reserve (int n)
{
    if (fixedSize)
        return DspStatus::optionRefused;
    if (n < 0)
        return DspStatus::badArgument;
    // growTo never shrinks, so asking for less than the present room keeps that room.
    growTo (std::max (n, count));
    fixedSize = true;
    return DspStatus::ok;
}

int CPitchMarks::getMarks (const PitchMark** out) const
{
    if (out != nullptr)
        *out = marks;
    return count;
}

int CPitchMarks::assign (const PitchMark* source, int n)
{
    if (n < 0 || (n > 0 && source == nullptr))
        return DspStatus::badArgument;
    // An unreserved list that already has room takes exactly that many records: after three adds
    // the capacity is 4, so only n = 4 passes.
    if (! fixedSize && capacity != 0 && capacity != n)
        return DspStatus::badArgument;
    if (fixedSize && n > capacity)
        return DspStatus::badArgument;
    if (capacity == 0)
        growTo (n);
    std::copy (source, source + n, marks);
    count = n;
    fixedSize = true;
    return DspStatus::ok;
}

void CPitchMarks::addMarkFull (int position, float voicing, float energy, float strength, float trackerValue,
                               float offset)
{
    // Capacity runs 1, 2, 4, 8; the max is needed because doubling 0 would stay at 0. A reserved
    // list grows here too, which isFull lets the caller foresee.
    if (count == capacity)
        growTo (std::max (1, 2 * capacity));
    // The record's field order differs from the parameters': voicing arrives second but is stored
    // fourth.
    marks[count++] = PitchMark { position, energy, strength, voicing, trackerValue, offset };
}

void CPitchMarks::addMark (int position, float voicing, float energy, float strength, float trackerValue)
{
    addMarkFull (position, voicing, energy, strength, trackerValue, 0.0f);
}

void CPitchMarks::removeLast()
{
    if (count > 0)
        --count;
}

int CPitchMarks::getLastPosition() const
{
    return count > 0 ? marks[count - 1].position : -1;
}

int CPitchMarks::getPosition (int index) const
{
    return contains (index) ? marks[index].position : -1;
}

int CPitchMarks::getPeriod (int index) const
{
    return contains (index) && index + 1 < count ? marks[index + 1].position - marks[index].position : -1;
}

int CPitchMarks::getOffset (int index) const
{
    return contains (index) ? static_cast<int> (marks[index].offset) : -1;
}

float CPitchMarks::getStrength (int index) const
{
    return contains (index) ? marks[index].strength : -1.0f;
}

float CPitchMarks::getEnergy (int index) const
{
    return contains (index) ? marks[index].energy : -1.0f;
}

float CPitchMarks::getVoicing (int index) const
{
    return contains (index) ? marks[index].voicing : -1.0f;
}

float CPitchMarks::getTrackerValue (int index) const
{
    return contains (index) ? marks[index].trackerValue : -1.0f;
}

int CPitchMarks::findNearest (int from, int position) const
{
    if (count < 2 || from >= count - 1)
        return -1;

    int index = std::max (from, 0);
    // long long keeps the difference of two far-apart positions from overflowing.
    auto distanceTo = [this, position] (int i) { return std::llabs (static_cast<long long> (marks[i].position) - position); };
    long long distance = distanceTo (index);
    while (index + 1 < count)
    {
        const long long next = distanceTo (index + 1);
        // A tie stops at the earlier mark: for marks at 100, 200 and 300 and position 250 the
        // distances are 150, 50 and 50, which gives index 1. Stopping at the first non-decrease
        // relies on ascending positions.
        if (next >= distance)
            return index;
        distance = next;
        ++index;
    }
    return count - 1;
}

int CPitchMarks::findNextBeyond (int* index, int distance) const
{
    if (index == nullptr || ! contains (*index))
        return -1;

    const long long origin = marks[*index].position;
    for (int i = *index; i < count; ++i)
    {
        // The comparison is strict: from a mark at 100 with distance 80, a mark at 180 is passed
        // over and one at 350 gives 250. Without a match *index keeps its value.
        if (marks[i].position > origin + distance)
        {
            *index = i;
            return static_cast<int> (marks[i].position - origin);
        }
    }
    return -1;
}

void CPitchMarks::growTo (int newCapacity)
{
    if (newCapacity <= capacity)
        return;
    marks = static_cast<PitchMark*> (dspRealloc (marks, sizeof (PitchMark) * static_cast<size_t> (newCapacity),
                                                 alignof (PitchMark)));
    // Only records past the old capacity are filled, since the earlier ones may hold marks.
    std::fill (marks + capacity, marks + newCapacity, PitchMark {});
    capacity = newCapacity;
}

int createPitchMarks (CPitchMarksIf** out)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    return constructStretchObject<CPitchMarks> (out);
}
