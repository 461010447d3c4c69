#pragma once

namespace PSOLASynthForKelvanePro
{
/** Pitch-synchronous overlap-add synthesis over a pitch-mark list written by the PSOLA analysis.
    The caller appends input to the synthesis's history and pulls fixed-length output blocks; the
    read position walks the marks at the synthesis period divided by the time factor. */
class CPSOLASynthesisIf
{
public:
    virtual ~CPSOLASynthesisIf() = default;

    /** Restarts at the mark nearest to `position`; for position >= 0 the read position is that
        mark's and the input base lies one synthesis period before it. Fills and buffers are
        cleared. Returns the read position. */
    virtual int startAt (int position) = 0;
    /** Clears positions, fills and mark indices; time and pitch factors back to 1. */
    virtual void reset() = 0;
    /** Moves the mark indices by delta after the mark list dropped its oldest entries. */
    virtual void shiftMarkIndices (int delta) = 0;
    /** Appends `frames` input frames (in may be null for none) and writes one output length to
        out. DspStatus::ok; -1 when no mark (or no input) is there for the read position;
        DspStatus::badArgument when the input does not fit the history. Allocates nothing. */
    virtual int process (float** in, int frames, float** out) = 0;
    /** Sets the output length and returns planInputNeed(). */
    virtual int setOutputLength (int n) = 0;
    /** Input samples still needed for the next output length; -1 when the walk over the marks
        fails (empty list, missing mark). */
    virtual int planInputNeed() const = 0;
    /** Input the plan asks for beyond the last sample its grains read (0 after creation): an
        owner whose marks lag the input asks this much more, so that the marks after every grain's
        mark are placed before the grain is. */
    virtual void setPlanLead (int frames) = 0;
    virtual void setPitchFactor (float pitch) = 0;
    virtual void setGrainResamplingOff (bool off) = 0;
    virtual void setTimeFactor (float timeFactor) = 0;
    virtual void setStrengthThreshold (float threshold) = 0;
    /** Input frames process can take now (more is refused). */
    virtual int getFreeCapacity() const = 0;
    /** Output samples final and not yet delivered. */
    virtual int getOutputWritten() const = 0;
    /** Frozen: the read position stands still. */
    virtual void freeze (bool frozen) = 0;
    virtual double getReadPosition() const = 0;
    /** Read position := output end / time factor + base; returns the first term. */
    virtual float setReadPosition (double base) = 0;
    /** Sets the output length without planning. */
    virtual void setOutputLengthOnly (int n) = 0;
    virtual int getCurrentMarkIndex() const = 0;
    /** Where the input falls silent at `soundEnd` after a sound that holds on up to it (input
        positions, like the read position): the output that stands for the input from soundEnd up
        to `resume` is silent. A grain that reaches into the silence, repeated under a stretch,
        would otherwise play the sound past its stretched end. A resume at or before soundEnd cuts
        nothing. */
    virtual void cutAfter (double soundEnd, double resume) = 0;
};
} // namespace PSOLASynthForKelvanePro

namespace PSOLASynthForKelvaneProV3
{
/** The V3 synthesis offers the same operations. */
using CPSOLASynthesisIf = PSOLASynthForKelvanePro::CPSOLASynthesisIf;
} // namespace PSOLASynthForKelvaneProV3
