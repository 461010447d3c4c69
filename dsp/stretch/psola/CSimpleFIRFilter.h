#pragma once

/** First-order FIR filter y[n] = (1 - |a|) x[n] + a x[n - 1]. With a = -0.5 it is the scaled first
    difference whose peaks give the onset strength of a pitch mark. The previous input is kept
    across calls. */
class CSimpleFIRFilter
{
public:
    explicit CSimpleFIRFilter (float coefficient);

    /** Filters n samples from src into dst (which may be src). Allocates nothing. */
    void process (const float* src, float* dst, int n);
    /** Forgets the previous input. */
    void reset() { previousInput = 0.0f; }

private:
    float previousInput = 0.0f;
    float coefficient;
    float gain;
};

/** DspStatus::ok, or DspStatus::outOfMemory with *out null. */
int createFirFilter (CSimpleFIRFilter** out, float coefficient);
