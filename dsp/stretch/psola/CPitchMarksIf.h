#pragma once

#include <cstdint>

/** One pitch mark: a sample position one local period after the previous mark, with what the
    analysis measured over the interval that ends at it. */
struct PitchMark
{
    std::int32_t position = 0; // absolute input sample index
    float energy = 0.0f; // mean square of the mono signal over the interval
    float strength = 0.0f; // onset strength, 0 .. 1
    float voicing = 0.0f; // 0 when quiet or unvoiced
    float trackerValue = 0.0f; // the pitch tracker's sharpness, 0 without tracker
    float offset = 0.0f; // half window minus the lag of the frame
};

/** The list of pitch marks that the PSOLA analysis writes and the PSOLA synthesis reads.
    Index queries outside the list answer -1 (or -1.0) instead of reading outside it. */
class CPitchMarksIf
{
public:
    virtual ~CPitchMarksIf() = default;

    /** Zeroes all records; the count becomes 0. */
    virtual void clear() = 0;
    /** Moves the last n records to the front; the count becomes n (clamped to 0 .. count). */
    virtual void keepLast (int n) = 0;
    /** Allocates room for n records once; DspStatus::optionRefused when already reserved or assigned. */
    virtual int reserve (int n) = 0;
    /** Points *marks at the records and returns the count. */
    virtual int getMarks (const PitchMark** marks) const = 0;
    virtual int getCount() const = 0;
    /** True when a reserved list holds all the marks it reserved: one more would grow it. */
    virtual bool isFull() const = 0;
    /** Replaces the list by a copy of n records; DspStatus::badArgument when they do not fit. */
    virtual int assign (const PitchMark* marks, int n) = 0;
    virtual void addMarkFull (int position, float voicing, float energy, float strength, float trackerValue,
                              float offset) = 0;
    virtual void addMark (int position, float voicing, float energy, float strength, float trackerValue) = 0;
    virtual void removeLast() = 0;
    /** -1 when empty. */
    virtual int getLastPosition() const = 0;
    virtual int getPosition (int index) const = 0;
    /** position[index + 1] - position[index]; -1 outside 0 .. count - 2. */
    virtual int getPeriod (int index) const = 0;
    /** The offset truncated to int. */
    virtual int getOffset (int index) const = 0;
    virtual float getStrength (int index) const = 0;
    virtual float getEnergy (int index) const = 0;
    virtual float getVoicing (int index) const = 0;
    virtual float getTrackerValue (int index) const = 0;
    /** Walks forward from index `from` while the distance to `position` keeps decreasing and returns
        the index reached; count - 1 when the walk reaches the end; -1 when from >= count - 1 or
        fewer than two marks exist. */
    virtual int findNearest (int from, int position) const = 0;
    /** The first mark at or after *index lying more than `distance` beyond mark *index: stores its
        index in *index and returns its distance from the old mark; -1 when there is none. */
    virtual int findNextBeyond (int* index, int distance) const = 0;
};
