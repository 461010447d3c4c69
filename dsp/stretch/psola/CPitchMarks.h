#pragma once

#include "dsp/stretch/psola/CPitchMarksIf.h"

/** The pitch-mark list: an array of records from the DSP allocator. Engines reserve it once at
    set-up and trim it with keepLast, so that adding a mark never allocates while they process; an
    unreserved list (or a reserved one that fills up) doubles its capacity when full. */
class CPitchMarks final : public CPitchMarksIf
{
public:
    CPitchMarks() = default;
    ~CPitchMarks() override;

    CPitchMarks (const CPitchMarks&) = delete;
    CPitchMarks& operator= (const CPitchMarks&) = delete;

    void clear() override;
    void keepLast (int n) override;
    int reserve (int n) override;
    int getMarks (const PitchMark** marks) const override;
    int getCount() const override { return count; }
    bool isFull() const override { return fixedSize && count >= capacity; }
    int assign (const PitchMark* marks, int n) override;
    void addMarkFull (int position, float voicing, float energy, float strength, float trackerValue,
                      float offset) override;
    void addMark (int position, float voicing, float energy, float strength, float trackerValue) override;
    void removeLast() override;
    int getLastPosition() const override;
    int getPosition (int index) const override;
    int getPeriod (int index) const override;
    int getOffset (int index) const override;
    float getStrength (int index) const override;
    float getEnergy (int index) const override;
    float getVoicing (int index) const override;
    float getTrackerValue (int index) const override;
    int findNearest (int from, int position) const override;
    int findNextBeyond (int* index, int distance) const override;

    int getCapacity() const { return capacity; }

private:
    bool contains (int index) const { return index >= 0 && index < count; }
    void growTo (int newCapacity);

    int capacity = 0;
    int count = 0;
    PitchMark* marks = nullptr;
    bool fixedSize = false;
};

/** Makes an empty list (selecting the vector level first): DspStatus::ok, or DspStatus::outOfMemory
    with *out null. */
int createPitchMarks (CPitchMarksIf** out);
