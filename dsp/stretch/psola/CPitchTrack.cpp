/*
 * Estimates pitch from a stream that arrives in blocks. Each block passes through the
 * pre-processor into a ring, from which overlapping frames are cut and handed to the analysis; the
 * newest estimate stays in last, which track copies out. Samples short of a full frame wait in the
 * ring for the next call. init must succeed first, because it makes the ring and both stages.
 */
#include "dsp/stretch/psola/CPitchTrack.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/buffers/PowerOfTwoFifo.h"
#include "dsp/stretch/common/StretchObjectFactory.h"

#include <algorithm>

namespace
{
// The floor also bounds how many samples a chunk can make, since lower rates are stretched more.
constexpr int minRate = 8000;
// At the lowest rate 4096 input samples make about 5650 at the analysis rate.
constexpr int chunkFrames = 4096;

// One layout in samples at the analysis rate: workLength becomes the FFT length, frameLength is
// what one analysis covers and hop is the step between frames.
struct TrackMode
{
    int workLength, hop, frameLength;
};
// Mode 0 is the coarse short-frame layout, mode 1 the one the pitch-mark analysis uses.
constexpr TrackMode trackModes[] = { { 2048, 256, 512 }, { 8192, 128, 1024 } };
} // namespace

// mode indexes the table unchecked here; createPitchTrack limits it to 0 or 1 beforehand.
CPitchTrack::CPitchTrack (int sampleRate, int group, int mode)
    : rate (sampleRate),
      groupSize (group),
      workLength (trackModes[mode].workLength),
      hop (trackModes[mode].hop),
      frameLength (trackModes[mode].frameLength)
{
}

CPitchTrack::~CPitchTrack()
{
    freePowerOfTwoFifo (&ring);
}

int CPitchTrack::init()
{
    CPTPreProcess* made = nullptr;
    if (const int status = createPtPreProcess (&made, rate, groupSize); status != DspStatus::ok)
        return status;
    preProcess.reset (made);
    CPTAnalysisNew* estimator = nullptr;
    if (const int status = createPtAnalysis (&estimator, CPTPreProcess::targetRate, workLength, frameLength); status != DspStatus::ok)
        return status;
    analysis.reset (estimator);
    allocatePowerOfTwoFifo (&ring, ringSize);
    frame.resize (static_cast<size_t> (workLength));
    // Comes last because it touches both stages and the ring.
    reset();
    return DspStatus::ok;
}

int CPitchTrack::getInputHop() const
{
    return preProcess->getInputFramesNeeded (hop);
}

int CPitchTrack::track (const float* in, int n, PitchTrackResult* result)
{
    if (n < 0 || n > maxTrackFrames)
        return DspStatus::badArgument;
    // Fed in chunks whose output fits the ring beside an incomplete frame, whatever the rate.
    for (int done = 0; done < n; done += chunkFrames)
    {
        int made = std::min (chunkFrames, n - done);
        // made goes in as the input count and comes back as the number of samples appended.
        preProcess->process (in + done, ring, &made);
        analyseFrames();
    }
    *result = last;
    return DspStatus::ok;
}

void CPitchTrack::analyseFrames()
{
    // The masked difference is the unread count, even after writeIndex has wrapped. In mode 1, 896
    // waiting plus 300 new samples make 1196: two frames are analysed and 940 samples remain.
    while (((ring->writeIndex - ring->readIndex) & ring->mask) >= frameLength)
    {
        for (int j = 0; j < frameLength; ++j)
            frame[static_cast<size_t> (j)] = ring->samples[(ring->readIndex + j) & ring->mask];
        analysis->analyse (frame.data(), &last);
        // Moving by hop instead of frameLength keeps the overlap: in mode 1 the next frame shares
        // 896 of its 1024 samples.
        ring->readIndex = (ring->readIndex + hop) & ring->mask;
    }
}

void CPitchTrack::reset()
{
    preProcess->reset();
    analysis->reset();
    std::fill (ring->samples, ring->samples + ring->size, 0.0f);
    // The first frame is complete after one hop: it starts with frameLength - hop zeros.
    ring->writeIndex = frameLength - hop;
    ring->readIndex = 0;
    last = PitchTrackResult {};
}

int createPitchTrack (CPitchTrack** out, int rate, int groupSize, int mode)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    if (rate < minRate)
        return DspStatus::badSampleRate;
    if (groupSize < 1 || mode < 0 || mode > 1)
        return DspStatus::badArgument;
    return constructInitialisedStretchObject (out, rate, groupSize, mode);
}
