#pragma once

/** What hears that a slice starts: the slice-aware resampler. Called by the resampler's slice
    events on the rendering thread; must not allocate or block. */
class SliceStartTarget
{
public:
    virtual ~SliceStartTarget() = default;

    /** A slice begins at beginTime (a fraction of the sample) while the loop's timeline stands at
        currentTime; the sequencer has sliceCount slices. */
    virtual void startSlice (int sliceCount, double beginTime, double currentTime) = 0;
};
