#pragma once

class SliceSequencer;

/** What the end-of-loop and single-shot events need of their loop. Read on the rendering thread:
    no allocation, no lock. */
class LoopEventHost
{
public:
    virtual ~LoopEventHost() = default;

    /** The loop's slice sequencers, in the loop's order. */
    virtual int getNumSliceSequencers() const = 0;
    virtual SliceSequencer& getSliceSequencer (int index) const = 0;

    /** The samples played since the loop was last triggered ("samplesPlayedInLoop"). */
    virtual int getSamplesPlayedInLoop() const = 0;
};
