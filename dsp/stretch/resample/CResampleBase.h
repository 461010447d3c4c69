#pragma once

#include <cstdint>

/** A band-limited resampler: windowed sinc (Kaiser window) from a finely tabulated filter, over
    interleaved samples. CResampleFloat works on floats, CResampleInt on signed 16-bit samples;
    make them with openResampler or createResampler.

    The output runs without delay: output k lies at input position k / f (f = output frames per
    input frame). To compute it the resampler needs `half length` frames of look-ahead, which the
    first process call holds back; later calls release as much as their input allows. The read
    time is tracked exactly from the start of the block, so no drift builds up over calls.

    init allocates; process and reset never do. */
class CResampleBase
{
public:
    CResampleBase (int quality, int maxFrames, int channels);
    virtual ~CResampleBase() = default;

    CResampleBase (const CResampleBase&) = delete;
    CResampleBase& operator= (const CResampleBase&) = delete;

    /** Appends `frames` interleaved frames of `channels` channels and writes every output frame
        that the input now allows to out (the output may be the input buffer; it must hold
        getMaxOutputFrames (frames, x, y) frames). Ratio f = y / x. Returns the number of output
        frames, or -1 with nothing consumed when frames is negative or above maxFrames, channels
        differs from the creation count, x or y is not a positive finite number, f is so small that
        the filter would need more history than the buffer reserves (see getMinRatio) or is above
        StretchLimits::maxResampleRatio, or the
        sample type is not this resampler's. */
    virtual int process (const float* in, float* out, float x, float y, int channels, int frames);
    virtual int process (const std::int16_t* in, std::int16_t* out, float x, float y, int channels, int frames);

    /** Back to the state after init: empty history, first call pending. */
    virtual void reset();

    /** Allocates the buffer and builds the filter: DspStatus::ok or DspStatus::outOfMemory. */
    virtual int init() = 0;

    /** Frees the buffers. */
    virtual void release() = 0;

    /** Input frames to pass so that the next process call yields at least outFrames outputs at
        the ratio y / x (callers pass x = input frames per output frame, y = 1). 0 for outFrames < 1
        and -1 for a ratio process would refuse. */
    int getInputFramesNeeded (int outFrames, float x, float y) const;

    /** The most output frames a process call of `frames` frames at ratio y / x can return. */
    int getMaxOutputFrames (int frames, float x, float y) const;

    /** The smallest ratio y / x this resampler accepts. */
    double getMinRatio() const noexcept;

    int getQuality() const noexcept { return quality; }
    int getHalfLength() const noexcept { return halfLength; }
    int getTableLength() const noexcept { return tableLength; }

    /** Windowed sinc tap at table index i: sincAt (i / 256) * kaiserAt (i, L). */
    static double sincAt (double x, double rolloff) noexcept;
    static double kaiserAt (int i, int length, double beta) noexcept;
    /** The Kaiser window at `position` from its centre, in half-widths (-1 .. 1). */
    static double kaiserWindow (double position, double beta) noexcept;

protected:
    /** What one call may do, decided before any frame moves. */
    struct CallPlan
    {
        double ratio = 0; // f = y / x
        int newHalfLength = 0; // the half length this ratio needs (never below the current one)
        int filterStep = 0; // table step per input frame in 1/128 table points
        float scale = 0; // output gain: 0.99, times f when f < 1
    };

    /** False when process must refuse the call. */
    bool planCall (float x, float y, int channelCount, int frames, CallPlan& plan) const;

    /** Number of outputs a buffer of `stored` frames allows from the current read time. */
    int countOutputs (int stored, double ratio) const noexcept;

    /** Read time of output k of this call, in frames from the buffer start. */
    double outputTime (int k, double ratio) const noexcept { return baseTime + static_cast<double> (k) / ratio; }

    /** After writing `outputs` outputs: moves the read time on and returns how many frames at the
        front of the buffer are no longer needed (the caller drops them and calls dropFrames). */
    int finishCall (int outputs, double ratio) noexcept;
    void dropFrames (int frames) noexcept;

    /** Grows the half length; returns the frames of silence to insert in front of the buffer. */
    int growHalfLength (int newHalfLength) noexcept;

    int frameCapacity() const noexcept; // frames the buffer must hold

    const int quality;
    const int maxFrames;
    const int channels;
    const int tableLength; // taps per filter wing: 256 x quality
    const int maxHalfLength; // the half length the buffer reserves history for
    const float rolloff;
    const float kaiserBeta = 9.0f;
    int halfLength; // frames kept on each side of the read point; only grows
    int storedFrames = 0; // frames in the buffer, history included
    double baseTime = 0; // read time of the next output, in frames from the buffer start
    bool firstCall = true;
};
