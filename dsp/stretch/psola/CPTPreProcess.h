#pragma once

#include "dsp/stretch/eq/CEq.h"

#include <memory>
#include <vector>

class CResampleBase;
struct PowerOfTwoFifo;

/** Brings the tracker's input to its analysis rate: averages groups of samples, resamples to
    11025 Hz, low-passes at 4000 Hz and high-passes at 30 Hz (that corner lies below 1 % of the
    rate, so the high-pass is bypassed), then appends the result to a ring. Everything is made by
    createPtPreProcess; process and reset never allocate. */
class CPTPreProcess
{
public:
    static constexpr int targetRate = 11025;
    static constexpr int maxInputFrames = 16384;

    CPTPreProcess (int inputRate, int groupSize);
    ~CPTPreProcess();

    /** Makes the resampler and both filters: DspStatus::ok or DspStatus::outOfMemory. */
    int init();

    /** Takes *n (at most maxInputFrames) samples of src, appends the samples made from them to ring
        and sets *n to their count. */
    void process (const float* src, PowerOfTwoFifo* ring, int* n);
    void reset();

    /** Input samples that give at least outFrames samples at the analysis rate. */
    int getInputFramesNeeded (int outFrames) const;

private:
    const int inputRate;
    const int groupSize;
    CResampleBase* resampler = nullptr;
    std::unique_ptr<hSOLOIST::CEqIf> lowPass;
    std::unique_ptr<hSOLOIST::CEqIf> highPass;
    std::vector<float> work;
};

/** DspStatus::ok; DspStatus::badArgument for a null out, a rate that is not positive or a group
    size below 1; DspStatus::outOfMemory. *out is null unless DspStatus::ok. */
int createPtPreProcess (CPTPreProcess** out, int rate, int groupSize);
/** Deletes the preprocessor and nulls *p: DspStatus::ok, DspStatus::badArgument for a null one. */
int destroyPtPreProcess (CPTPreProcess** p);
