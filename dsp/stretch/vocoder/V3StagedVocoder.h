#pragma once

/** What the efficient V3 cores drive in a phase vocoder: one stage of one channel per call, five
    stages per channel and frame (0 to 2 analyse, 3 and 4 synthesise), or a priming pass
    (sub-step -1 - channel) that only takes input. The owner serialises every call. */
class V3StagedVocoder
{
public:
    virtual ~V3StagedVocoder() = default;

    /** Allocates for frames of frameLength samples (a power of two); 0, or non-zero when the FFT
        could not be made. Throws the DSP allocator's out-of-memory exception. */
    virtual int init (int frameLength, int analysisHop, int synthesisHop, float ratio, int channels) = 0;
    /** Back to the start of a stream; the owner reconfigures before stepping again. */
    virtual void reset() = 0;
    /** New hops and ratio; nothing happens when both hops are unchanged. */
    virtual void reconfigure (int frameLength, int analysisHop, int synthesisHop, float ratio) = 0;
    /** One sub-step (5 * channel + stage); sideIn is ignored by vocoders without a side path.
        Returns the synthesis hop. Never allocates. */
    virtual int step (float* const* in, float* const* sideIn, float* const* out, int subStep) = 0;
    /** Scales the phase advance of the synthesised peaks, and so the pitch of what is
        synthesised, by `factor` (close to 1) from the next frame on; 1 after reset. The hops realise
        a time factor only to a whole synthesis hop: the owner makes up the difference to the pitch
        it resamples for. Nothing changes while the input passes through. */
    virtual void setFinePitch (float factor) noexcept = 0;
    /** Each analysis frame gives `count` synthesis hops: the owner repeats frames `count` - 1
        times, and the stretch realises `count` times the hops' factor. 1 after reset. */
    virtual void setRepeatCount (int count) noexcept = 0;
    /** Every bin its own peak; also ends pass-through. */
    virtual void setTransientMode (int enabled) noexcept = 0;
    /** Bins at and above this one are not synthesised. */
    virtual void setUpperBin (int bin) noexcept = 0;
    virtual int getFftSize() const noexcept = 0;
};
