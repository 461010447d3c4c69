#pragma once

/** The interface of the Pro-family time-stretch and pitch-shift engines (Pro, Classic, SOLO).

    Audio crosses the interface as one pointer per channel to non-interleaved float samples.
    Input samples that are not finite numbers (NaN, +inf, -inf) are taken as 0; the caller's
    buffers are never written.
    The stretch factor is output duration / input duration, the pitch factor output frequency /
    input frequency. Operations return the DspStatus codes. An engine is single-threaded:
    the caller serialises every call. Engines allocate at creation only; process, flush and the
    setters never allocate.

    Calling order: create; setFormantFactor and setStretchPitch whenever a factor changed; per
    output block setOutputBlockSize(outFrames), then exactly the reported number of input frames
    to process; reset when playback restarts (then set the factors again); destroy. */
class CKelvaneProIf
{
public:
    /** Frees everything the engine owns. */
    virtual ~CKelvaneProIf() = default;

    /** Appends inFrames input frames; when one output block of the current size can then be
        completed, writes it to out and returns 0, otherwise returns -1 and keeps the input.
        Never reads beyond the input it holds. Does not allocate. */
    virtual int process (float** in, int inFrames, float** out) = 0;

    /** Input frames needed, beyond those already held, for the next output block (never negative). */
    virtual int getFramesNeeded() = 0;

    /** Stores the output block size used by process and flush and returns the frame need.
        Sizes outside 1 .. StretchLimits::maxBlockSize are refused with DspStatus::badArgument. */
    virtual int setOutputBlockSize (int frames) = 0;

    /** Frame need for the given factors; the factors in force are restored and the engine reset
        afterwards. -1 when the factors are refused. */
    virtual int getMaxFramesNeeded (float stretch, float pitch) = 0;

    /** Sets both factors: the pitch exactly, *stretch replaced by the nearest realisable stretch.
        A refused change (DspStatus::badArgument) keeps the factors in force. */
    virtual int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) = 0;

    /** Sets both factors: the stretch exactly, *pitch replaced by the realised pitch.
        A refused change (DspStatus::badArgument) keeps the factors in force. */
    virtual int setStretchPitch (float stretch, float* pitch, bool keepPosition) = 0;

    /** Clears held audio, counters and positions; the factors stay in force. */
    virtual int reset() = 0;

    /** Without new input, writes up to one output block of what is held: the block size when a
        full block was written, the smaller count when only that much remained, -1 when nothing did. */
    virtual int flush (float** out) = 0;

    /** Output frames produced and not yet delivered; negative while start-up latency is consumed. */
    virtual int getBufferedOutputFrames() = 0;

    /** Passes an option to the phase-vocoder core; DspStatus::optionRefused when it refuses it. */
    virtual int setCoreOption (int option) = 0;

    /** Formant shift factor (1 = unchanged). A factor that is not a positive finite number is
        refused (DspStatus::badArgument) and the one in force stays; engines without formant
        processing change nothing and return 0 for every other factor. */
    virtual int setFormantFactor (float factor) = 0;

    /** Spectral-envelope order, stated for 44100 Hz; engines without formant processing return 0. */
    virtual int setEnvelopeOrder (int order) = 0;

    /** Input position, in input frames, of the output delivered so far. */
    virtual double getInputPosition() = 0;
};
