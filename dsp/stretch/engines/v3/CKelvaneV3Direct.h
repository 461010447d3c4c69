#pragma once

#include "dsp/stretch/buffers/CBuffSrc.h"
#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/engines/v3/CKelvaneCoreBase.h"

#include <cstdint>
#include <memory>

/** The frame driver of a V3 engine: primes the core at the start of a stream, feeds it one input
    hop per frame, runs the core's sub-steps of each frame and hands on what the frame's last
    sub-step produced. It owns the core.

    init allocates; nothing else does. No locks: the engine serialises calls. */
class CKelvaneV3Direct
{
public:
    CKelvaneV3Direct (std::unique_ptr<CKelvaneCoreBase> core, int channels);
    virtual ~CKelvaneV3Direct() = default;

    CKelvaneV3Direct (const CKelvaneV3Direct&) = delete;
    CKelvaneV3Direct& operator= (const CKelvaneV3Direct&) = delete;

    /** Runs the core's init and sizes the step buffers. DspStatus::ok or DspStatus::outOfMemory. */
    int init();

    /** The first frame of a stream: primes the core's analysis history with n frames of `in`
        (the prime frames) and synthesises the first frame into out. Returns its output frames. */
    int processFirstFrame (float* const* in, int n, float* const* out);
    /** One frame with n new input frames (0 for a repeated frame). Returns its output frames. */
    int processStep (float* const* in, int n, float* const* out);
    /** After the end of input: one frame of whatever input is left, else silence, until the
        frames the stream's tail needs are done. Returns the output frames, -1 when done. */
    int flushStep (float* const* out);
    /** Hands the last partial hop of input to the driver before flushing. */
    void appendFlushInput (float* const* in, int n);

    int getLatency() const { return core->getLatency(); }
    int getPrimeFrames() const { return inputStarted ? 0 : core->getPrimeFrames(); }
    int getNextInputFrames() const { return inputNeededForStep (0); }
    /** Input frames of the frame `stepsAhead` frames from now. */
    int inputNeededForStep (int stepsAhead) const;
    int getStepsPerFrame() const { return core->getStepCount (0); }
    int getLastOutputFrames() const noexcept { return lastOutputFrames; }

    int setStretchPitch (float stretch, float* pitch, bool keepPosition);
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition);
    void reset();
    std::int64_t getInputPosition() const { return core->getInputPosition() + inputOffset; }
    int setCoreOption (int option);
    int setUpperFrequency (float hertz);
    int setCoreFlags (bool first, bool second) { return core->setCoreFlags (first, second); }

    /** Hands n input frames to the driver and takes the core's step input from them (a repeated
        frame takes none and keeps what the step buffer holds). */
    void pushInput (float* const* in, int n);
    /** As pushInput, with one synthesis hop of side input that the next frame's sub-steps see
        beside the input (a core that owns another core feeds it this way). */
    void pushInputWithSide (float* const* in, int n, float* const* side);
    /** One sub-step of the current frame; returns the frames it produced (only the frame's last
        sub-step produces any). */
    int runStep();
    /** Copies the frames the last sub-step produced to out; returns their number. */
    int pullOutput (float* const* out);

    CKelvaneCoreBase& getCore() noexcept { return *core; }
    const CKelvaneCoreBase& getCore() const noexcept { return *core; }

private:
    void runFrame();
    void resetState();
    int inputOffsetFor (int outputFrames) const;

    int channels;
    std::unique_ptr<CKelvaneCoreBase> core;
    CBuffSrc inputSource;
    CBuffSrc sideInputSource;
    CTBuffer<float> stepBuffer; // one step's input and, in place, its output
    CTBuffer<float> sideStepBuffer; // one synthesis hop of side input
    bool sideInputPushed = false; // the current frame has side input
    int lastOutputFrames = 0;
    int flushBudget = -1;
    int inputOffset = 0;
    bool inputStarted = false;
    bool flushPending = true;
};
