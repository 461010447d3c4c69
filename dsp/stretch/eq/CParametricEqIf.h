#pragma once

namespace hParamEQ
{
/** Status codes of the parametric EQ. */
enum ParametricEqStatus : int
{
    eqOk = 0,
    eqOutOfMemory = 1,
    eqBadArgument = 2
};

/** Filter types of the parametric EQ. */
enum ParametricEqType : int
{
    onePoleLowPass = 0,
    lowPass = 1,
    onePoleHighPass = 2,
    highPass = 3,
    bandPass = 4, // 0 dB peak
    firstOrderLowShelf = 5,
    lowShelf = 6,
    firstOrderHighShelf = 7,
    highShelf = 8,
    peaking = 9,
    notch = 10,
    firstOrderAllPass = 11,
    allPass = 12,
    numFilterTypes = 13
};

/** Indexes of the three filter parameters. */
enum ParametricEqParameter : int
{
    frequencyHzParameter = 0,
    qParameter = 1,
    gainDbParameter = 2,
    numParameters = 3
};

/** A one-band filter applied alike to every channel of a block. Operations return the codes of
    ParametricEqStatus. Not thread-safe: the owning audio source calls it from the audio thread only. */
class CParametricEqIf
{
public:
    /** Filters `frames` samples of every channel from in to out (in == out allowed). Designs the
        coefficients first when a setting changed. eqBadArgument when a buffer is null or frames
        < 1. Never allocates. */
    virtual int process (float** in, float** out, int frames) = 0;

    /** Stores the type and marks the coefficients for redesign. A type outside 0 .. 12 designs
        nothing: the previous coefficients stay in force. */
    virtual int setFilterType (int type) = 0;
    virtual int getFilterType() = 0;

    /** Frequency 10 .. 20000 Hz, Q 0.1 .. 24, gain -24 .. 24 dB (inclusive); a value outside its
        range or an unknown index is refused with eqBadArgument and nothing is stored. */
    virtual int setParameter (int index, float value) = 0;
    /** The stored value, 0 for an unknown index. */
    virtual float getParameter (int index) = 0;

    /** The gain of the current filter at frequencyHz, in dB. */
    virtual float getMagnitudeDb (float frequencyHz) = 0;

    /** Adds a tiny noise (at most 2e-20) to every input sample so that the filter memory never
        decays into denormals. On after creation. */
    virtual int setDenormalNoise (bool on) = 0;
    virtual int hasDenormalNoise() = 0;

    /** When bypassed, process copies input to output (nothing at all when in == out). */
    virtual int setBypass (bool on) = 0;
    virtual int isBypassed() = 0;

    /** Zeroes every channel's filter memory and marks the coefficients for redesign. */
    virtual int reset() = 0;

    virtual ~CParametricEqIf() = default;
};
} // namespace hParamEQ
