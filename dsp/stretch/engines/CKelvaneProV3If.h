#pragma once

#include <cstdint>

/** The interface of the V3 time-stretch and pitch-shift engines.

    Same conventions and calling order as CKelvaneProIf (see there). Differences: process refuses
    an input block shorter than the frame need with DspStatus::badArgument and changes nothing;
    setOutputBlockSize refuses a size above the creation size with -1. */
class CKelvaneProV3If
{
public:
    virtual ~CKelvaneProV3If() = default;

    /** DspStatus::badArgument (nothing consumed, no state change) when inFrames is below the frame
        need; otherwise consumes all inFrames frames, writes exactly one output block and returns 0.
        Does not allocate. */
    virtual int process (float** in, int inFrames, float** out) = 0;

    /** Input frames needed, beyond those already held, for the next output block (never negative). */
    virtual int getFramesNeeded() = 0;

    /** -1 (nothing changes) when frames is above the creation size; else stores it and returns the
        frame need. */
    virtual int setOutputBlockSize (int frames) = 0;

    /** An upper bound of the frames needed for one block of the maximum size at every factor pair
        the engine takes. The arguments are not used and the factors in force stay. */
    virtual int getMaxFramesNeeded (float stretch, float pitch) = 0;

    /** As CKelvaneProIf::setStretchPitchAdjustStretch; a refused change keeps the factors in force. */
    virtual int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) = 0;

    /** As CKelvaneProIf::setStretchPitch; a refused change keeps the factors in force. Refused:
        factors that are not positive finite numbers; except in SOLO V3 (which takes each factor
        within 1/128 .. 128) a stretch x pitch product below the minimum factor given at creation
        and a stretch below it. */
    virtual int setStretchPitch (float stretch, float* pitch, bool keepPosition) = 0;

    /** Forwarded to the core. */
    virtual int setFormantFactor (float factor) = 0;

    /** Forwarded to the core. */
    virtual int setEnvelopeOrder (int order) = 0;

    /** Clears held audio and positions. */
    virtual int reset() = 0;

    /** As CKelvaneProIf::flush. */
    virtual int flush (float** out) = 0;

    /** Output held plus frames pending. */
    virtual int getBufferedOutputFrames() = 0;

    /** Forwarded to the core. */
    virtual int setCoreOption (int option) = 0;

    /** Input frame that corresponds to the next output frame the caller will receive. */
    virtual std::int64_t getInputPosition() = 0;

    /** Two flags forwarded to the core. */
    virtual int setCoreFlags (bool first, bool second) = 0;
};
