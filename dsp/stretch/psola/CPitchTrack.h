#pragma once

#include "dsp/stretch/psola/CPTAnalysisNew.h"
#include "dsp/stretch/psola/CPTPreProcess.h"
#include "dsp/stretch/psola/PitchTrackResult.h"

#include <memory>
#include <vector>

struct PowerOfTwoFifo;

/** A fundamental-frequency tracker: brings the input to 11025 Hz, cuts frames of 1024 samples
    every 128 samples and estimates frequency and voicing of each. Made by createPitchTrack;
    track and reset never allocate. */
class CPitchTrack
{
public:
    static constexpr int maxTrackFrames = 16384;
    static constexpr int ringSize = 16384;

    CPitchTrack (int rate, int groupSize, int mode);
    ~CPitchTrack();

    int init();

    /** Input-rate samples needed for one hop at the analysis rate. */
    int getInputHop() const;

    /** Takes n samples, analyses every complete frame they make and writes the last estimate to
        *result (the previous one when no frame was complete). DspStatus::badArgument when n is
        negative or above maxTrackFrames (nothing taken), else DspStatus::ok. */
    int track (const float* in, int n, PitchTrackResult* result);
    /** Forgets the input and the estimates. */
    void reset();

private:
    void analyseFrames();

    const int rate;
    const int groupSize;
    const int workLength;
    const int hop;
    const int frameLength;
    std::unique_ptr<CPTPreProcess> preProcess;
    std::unique_ptr<CPTAnalysisNew> analysis;
    PowerOfTwoFifo* ring = nullptr;
    std::vector<float> frame;
    PitchTrackResult last;
};

/** DspStatus::ok; DspStatus::badSampleRate when rate < 8000; DspStatus::badArgument for a null
    out, a group size below 1 or a mode other than 0 and 1; DspStatus::outOfMemory (*out null). */
int createPitchTrack (CPitchTrack** out, int rate, int groupSize, int mode);
