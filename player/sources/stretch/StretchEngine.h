#pragma once

namespace hrbControllableAudio
{
/** One time-stretch and pitch-shift engine of either Kelvane family (Pro or V3), owned by whoever
    holds it: destroying the handle destroys the engine through its family's destroy function.

    The operations are those of the engine interfaces, with their status codes: audio crosses as
    one pointer per channel to non-interleaved floats; the stretch factor is output duration /
    input duration. An engine is single-threaded: its holder serialises every call. Creating and
    destroying allocate and free, so they never run on the audio thread; the operations below
    never allocate. */
class StretchEngine
{
public:
    virtual ~StretchEngine() = default;

    /** Sets the size of the next output block and returns the input frames needed to produce it,
        -1 when the engine refuses the size (V3 engines: above the creation size), or a status
        code of the Pro family's refusals. */
    virtual int setOutputBlockSize (int frames) = 0;

    /** Consumes inFrames input frames (the need just reported) and writes one output block of
        the size last set. */
    virtual int process (float** in, int inFrames, float** out) = 0;

    /** Sets the stretch exactly and the pitch, writing back the realised pitch. */
    virtual int setStretchPitch (float stretch, float* pitch, bool keepPosition) = 0;

    /** Formant shift factor, 1 = unchanged. */
    virtual int setFormantFactor (float factor) = 0;

    /** Clears held audio and positions; the factors must be sent again. */
    virtual int reset() = 0;

    /** An upper bound of the input frames one block of the current size needs at these factors
        (V3 engines: at their smallest allowed factor, whatever is passed); -1 when refused. */
    virtual int getMaxFramesNeeded (float stretch, float pitch) = 0;
    /** The input frame, counted from the last reset, that the next output frame comes from. */
    virtual double getInputPosition() = 0;
};
} // namespace hrbControllableAudio
