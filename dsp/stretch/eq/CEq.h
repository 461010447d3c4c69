#pragma once

namespace hSOLOIST
{
/** Biquad types of createCeq. Only the two Butterworth types are built. */
enum CeqType : int
{
    butterworthLowPass = 3,
    butterworthHighPass = 4
};

/** A second-order filter run alike on every channel. Coefficients are recomputed before the next
    block once a parameter changed. None of the operations allocates. */
class CEqIf
{
public:
    virtual ~CEqIf() = default;

    /** Filters n samples of each channel from in[c] to out[c] (in place allowed). */
    virtual void process (float** in, float** out, int n) = 0;
    /** Filters n interleaved frames from in to out (in place allowed); adds 1e-24 to each output
        to keep the state out of the denormal range. */
    virtual void processInterleaved (const float* in, float* out, int n) = 0;
    /** Sets the corner in Hz, the gain in dB and Q (Butterworth types use the corner only). */
    virtual void setParameters (float hz, float gainDb, float q) = 0;
    virtual void getParameters (float* hz, float* gainDb, float* q) const = 0;
    virtual int getType() const = 0;
    /** Clears the filter states. */
    virtual void reset() = 0;
};

/** The Butterworth low-pass (type 3) and high-pass (type 4) as one biquad,
    y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. A corner that the bilinear design cannot place well
    bypasses the filter: the low-pass above 0.45 of the rate, the high-pass below 0.01 of it. A
    bypassed filter copies its input (nothing happens in place). */
class CEQ final : public CEqIf
{
public:
    static constexpr int maxChannels = 8;

    CEQ (float rate, int channels, int type);

    void process (float** in, float** out, int n) override;
    void processInterleaved (const float* in, float* out, int n) override;
    void setParameters (float hz, float gainDb, float q) override;
    void getParameters (float* hz, float* gainDb, float* q) const override;
    int getType() const override { return type; }
    void reset() override;

private:
    struct State
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    void updateCoefficients();
    float step (State& s, float x, float offset) const;

    const int channels;
    const int type;
    const float sampleRate;
    State states[maxChannels];
    float b0 = 1, b1 = 0, b2 = 0, negA1 = 0, negA2 = 0;
    bool dirty = true;
    bool bypass = false;
    float frequency = 0.25f; // normalised corner
    float gain = 0, quality = 0.70710678f;
};
} // namespace hSOLOIST

/** DspStatus::ok; DspStatus::badArgument for a null out, a type other than 3 and 4, channels
    outside 1 .. CEQ::maxChannels or a rate that is not positive; DspStatus::outOfMemory. *out is
    null unless DspStatus::ok. */
int createCeq (hSOLOIST::CEqIf** out, float rate, int channels, int type);
