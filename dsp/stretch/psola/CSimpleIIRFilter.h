#pragma once

/** One-pole low-pass y[n] = (1 + a) x[n] - a y[n - 1] + 1e-24 (the offset keeps the state out of
    the denormal range). With a = -0.9 it smooths the signal whose peaks give the low-frequency
    onset strength of a pitch mark. The previous output is kept across calls. */
class CSimpleIIRFilter
{
public:
    explicit CSimpleIIRFilter (float coefficient);

    /** Filters n samples from src into dst (which may be src). Allocates nothing. */
    void process (const float* src, float* dst, int n);
    /** Forgets the previous output. */
    void reset() { previousOutput = 0.0f; }

private:
    float previousOutput = 0.0f;
    float feedback;
    float gain;
};

/** DspStatus::ok, or DspStatus::outOfMemory with *out null. */
int createIirFilter (CSimpleIIRFilter** out, float coefficient);
