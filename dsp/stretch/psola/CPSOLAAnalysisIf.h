#pragma once

/** Pitch-mark analysis of a multichannel signal: appends marks one local period apart to a
    shared CPitchMarksIf list as input arrives. */
class CPSOLAAnalysisIf
{
public:
    virtual ~CPSOLAAnalysisIf() = default;

    /** Back to the start: window sizes, positions and fills reset; the mark list holds one mark
        at 0. */
    virtual void reset() = 0;
    /** Sums the channels of `frames` frames into the analysis buffer and appends every mark that
        the buffer then allows. DspStatus::ok, or DspStatus::badArgument (nothing consumed) when frames
        is negative or above getFreeCapacity(). A null input adds no frames. Allocates nothing. */
    virtual int analyse (float** in, int frames) = 0;
    /** Moves the buffer start by the advance hop and places a mark there. */
    virtual void skipHop() = 0;
    /** Analyses the rest of the input padded with silence, then ends the list with a mark exactly
        at the end of the input. */
    virtual void flush() = 0;
    /** Frames analyse can still take. */
    virtual int getFreeCapacity() const = 0;
    /** How far before the end of the input marks may still be missing, plus two windows: input
        this far beyond a position gives the mark after it and that mark's period. */
    virtual int getMarkLead() const = 0;
};
