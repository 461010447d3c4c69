#pragma once

#include <cstdint>

/** The multichannel phase-vocoder engine as its owners see it: the "Efficient" engine forwards
    the Pro-family interface to it, and the Pro engine drives it as its low-band vocoder.

    Units, buffers and status codes as in CKelvaneProIf. Calling order: create; set the factors
    and the block size; per block getFramesNeeded (or setOutputBlockSize), then process with that
    many input frames; at the end flush until it returns -1. After reset the factors must be set
    again before processing: the first setter after a reset establishes the lead-in that aligns the
    output with the input. Single-threaded: the owner serialises every call. Only creation
    allocates. */
class CKelvaneMCIf
{
public:
    virtual ~CKelvaneMCIf() = default;

    /** Appends inFrames frames (in may be null with 0 frames, which is the flush path); writes one
        block to out and returns 0 when one is complete, else -1 with the input kept and out
        untouched. DspStatus::badArgument, nothing consumed, for a negative count or more frames
        than the input buffers have room for. Never allocates. */
    virtual int process (float** in, int inFrames, float** out) = 0;

    /** Input frames needed, beyond those held, before the next block can be delivered (>= 0). */
    virtual int getFramesNeeded() = 0;

    /** Stores the block size and returns getFramesNeeded; -1 (the old size kept) for a negative
        size or one the output buffers cannot hold. */
    virtual int setOutputBlockSize (int frames) = 0;

    /** The larger frame need of the two setters for these factors, -1 when a setter refuses them.
        The factors in force are restored and the engine reset afterwards. */
    virtual int getMaxFramesNeeded (float stretch, float pitch) = 0;

    /** Sets both factors; the pitch exactly, the realised stretch written back. DspStatus::badArgument,
        nothing changed, for factors that are not positive finite numbers, a product outside
        0.1 .. 10, or a pitch so low that one frame's output would outgrow the output buffers.
        keepPosition: the output keeps its position and catches up with the new timing smoothly. */
    virtual int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) = 0;

    /** As setStretchPitchAdjustStretch, with the stretch kept exactly and the realised pitch
        (mean synthesis hop / analysis hop / stretch) written back. */
    virtual int setStretchPitch (float stretch, float* pitch, bool keepPosition) = 0;

    /** Clears every held frame, counter and position; the factors must be set again. Returns 0. */
    virtual int reset() = 0;

    /** Without new input: the block size when a full block was written, the smaller count of the
        last frames, -1 when nothing is left. The stream's whole output keeps the duration law (the
        stretch times the input handed over), and after the input ends the frames flushed in total
        stay within (N/2)(1 + r). */
    virtual int flush (float** out) = 0;

    /** Output frames held and not delivered; negative during the lead-in. */
    virtual int getBufferedOutputFrames() = 0;

    /** Stereo coding: 1 plain left/right, anything else the weighted sum and difference.
        DspStatus::optionRefused unless the engine runs exactly two internal channels. */
    virtual int setCoreOption (int mode) = 0;

    /** Limits analysis and synthesis to the bins below `hertz`. Returns 0. */
    virtual int setBandwidth (float hertz) = 0;

    /** The input frame that corresponds to the next output frame delivered. */
    virtual std::int64_t getInputPosition() = 0;
};
