#pragma once

/** The frame processor of the "Pro" engine as its block layer drives it: one frame takes a fixed
    number of input frames and yields a variable number of output frames. Audio crosses as one
    pointer per channel to non-interleaved floats. Single-threaded; nothing here allocates. */
class CKelvaneProDirectIf
{
public:
    virtual ~CKelvaneProDirectIf() = default;

    /** The first frame after a reset: starts the stream's timing, then one frame. */
    virtual int processFirstFrame (float** in, int frames, float** out) = 0;
    /** Output frames that precede the output aligned with the first input frame. */
    virtual int getStartLatency() = 0;
    /** Not used by the block layer: returns 0. */
    virtual int restartFrame() = 0;
    /** Runs the next step of the current frame: 0, or -1 when the frame cannot complete. */
    virtual int runFrameStep() = 0;
    /** Feeds one frame of input (exactly getFrameInputCount frames; null: silence).
        DspStatus::badArgument for any other count. */
    virtual int pushInput (float** in, int frames) = 0;
    /** Copies the frame's output to out and returns its frame count. */
    virtual int pullOutput (float** out) = 0;
    virtual int getStepCount() = 0;
    virtual int getFrameOutputCount() = 0;
    /** Input frames the stream needs before its first output frame is due. */
    virtual int estimateInitialInput() = 0;
    /** Input frames of the next frame. */
    virtual int getFrameInputCount() = 0;
    /** Input position of the vocoder's next output frame. */
    virtual double getRawInputPosition() = 0;
    /** One frame fed with silence: its output count, -1 once the silence allowance is used up. */
    virtual int flushFrame (float** out) = 0;
};
