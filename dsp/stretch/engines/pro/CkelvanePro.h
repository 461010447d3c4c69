#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/engines/CKelvaneProIf.h"
#include "dsp/stretch/engines/pro/CKelvaneMC.h"
#include "dsp/stretch/engines/pro/CKelvaneProDirectIf.h"
#include "dsp/stretch/psola/CPitchMarks.h"

#include <memory>

class CFFTSplit;
class CPSOLAAnalysisIf;
class CResampleBase;

namespace PSOLASynthForKelvanePro
{
class CPSOLASynthesisIf;
}

/** The frame processor of the "Pro" engine, a hybrid of two time-scaling methods joined at an
    adaptive split frequency. Per frame a band splitter (which also warps formants) divides the
    input into a low band and a high band; the phase vocoder time-scales the low band by the total
    factor stretch x pitch, PSOLA (pitch marks, grain synthesis) the high band by the same factor;
    the sum is resampled by the pitch factor, which shifts the pitch and brings the duration back to
    the stretch. A drift controller moves the resampling factor so that the output count follows
    stretch x input.

    Where the input falls to digital silence (the stream's end, which the player pads with silence
    before it flushes, or a gap inside the stream) the sound has an offset, which the vocoder holds
    up to its stretched position (V3OffsetContinuation); where it leaves digital silence (the
    stream's start, the hit after a gap) the sound has a start, which the vocoder plays from its
    stretched position (V3StartAlignment). The vocoder finds both where its input is digital
    silence, but the splitter's bands do not hold it: each leaks its filter's reach, far under the
    sound, into the silence on both sides of it. The offset was found late or never, the low band
    fading over the half window around the stretched end and sounding past it; the start was found
    at the lead-in's first samples, up to L / 2 ahead of the sound, or not at all, and the low band
    opened late and low. So the silence is found on the input itself, before the splitter: a low
    band sample is zeroed where the input sample it stands for lies in a digital silence of at least
    V3OffsetContinuation::minimumSilence samples (the shortest the vocoder takes for one; a lone
    zero sample is a crossing, not a silence), and the vocoder sees the offset and the start where
    the input has them. The high band's input is never zeroed: in digital silence its marks step
    half a window at a time, and a grain from there, reaching into the hit after the gap, played
    that hit ahead of itself. The high band reads its input in step with the low band, so the two
    put what they read at the same output position and a hit's bands land together where the stretch
    puts it. PSOLA repeats grains under a stretch, and one that reaches into the silence would play
    the sound past its stretched offset: after a sound that holds on up to the silence (no quarter
    of the input's last H / 4 samples 20 dB under another) the high band's output is cut
    (CPSOLASynthesisIf::cutAfter) over the silence up to the splitter's reach before the next sound,
    which keeps the high band's lead-in to it.

    Frame length N by rate: 1024 below 32000 Hz, then doubling at 32000, 64000, 128000 and 256000 Hz;
    H = N / 2. The splitter runs an FFT of H with hop H / 2, so input moves in multiples of H / 2.
    Every buffer holds K frames, sized at init for stretch 0.01 with pitch 10; nothing after init
    allocates. */
class CkelvaneProDirect : public CKelvaneProDirectIf, public CKelvaneProIf
{
public:
    ~CkelvaneProDirect() override;

    /** Creates the components and buffers: DspStatus::ok or DspStatus::outOfMemory (a component
        refused); throws std::bad_alloc when memory is exhausted. */
    int init (int channels, float sampleRate);

    static int frameLengthForRate (float sampleRate) noexcept;

    int processFirstFrame (float** in, int frames, float** out) override;
    int getStartLatency() override;
    int restartFrame() override { return 0; }
    int runFrameStep() override;
    int pushInput (float** in, int frames) override;
    int pullOutput (float** out) override;
    int getStepCount() override { return 3; }
    int getFrameOutputCount() override { return frameOutput; }
    int estimateInitialInput() override;
    int getFrameInputCount() override;
    /** The vocoder's input position less the silence in front of the stream. */
    double getRawInputPosition() override;
    int flushFrame (float** out) override;

    int getMaxFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) override;
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override;
    int reset() override;
    int setCoreOption (int option) override { return vocoder->setCoreOption (option); }
    /** DspStatus::badArgument, the old factor kept, for a factor that is not a positive finite number. */
    int setFormantFactor (float factor) override;
    /** Any order; the splitter receives it (over the formant factor above 1) held to its range. */
    int setEnvelopeOrder (int order) override;

    int getHalfFrame() const noexcept { return halfFrame; }
    int getCapacity() const noexcept { return capacity; }
    float getSplitFrequency() const noexcept { return splitFrequency; }
    const CFFTSplit& getSplitter() const noexcept { return *splitter; }
    const CKelvaneMC& getVocoder() const noexcept { return *vocoder; }
    const CPSOLAAnalysisIf& getAnalysis() const noexcept { return *analysis; }
    /** The order stated for the engine's rate: floor (rate / 44100 × the order set). */
    double getEnvelopeOrder() const noexcept { return envelopeOrder; }

protected:
    CkelvaneProDirect();

    /** Input frames needed for `outputFrames` more output frames at the total factor `total` and the
        resampling factor `resampling`, counted from a fresh stream when `fromStart`; reads the
        vocoder's hop rule and changes nothing. */
    int frameNeedFor (float total, float resampling, int outputFrames, bool fromStart) const;
    /** Input frames the first block of the largest size needs, its start latency included. */
    int firstNeedFor (float total, float pitchFactor) const;
    /** Output frames the block layer discards after a reset: 2H / pitch. */
    int latencyFor (float pitchFactor) const noexcept;
    /** Frames of silence in front of a stream: 2H / total, the start latency before resampling. */
    int preRollFor (float total) const noexcept;
    /** One frame: pushInput, the steps, pullOutput. Its output count (0 when it produced none). */
    int processFrame (float** in, int frames, float** out);
    /** The resampling factor the frame need assumes. */
    float plannedResamplingFactor() noexcept;

    int channels = 0;
    int halfFrame = 0; // H
    int capacity = 0; // K
    float pitch = 1.0f;
    float totalFactor = 1.0f;
    float stretch = 1.0f;
    int silentInputLeft = 0;
    int preRoll = 0; // silent frames in front of the stream since the reset

private:
    /** The interface's factor checks, and a pitch whose resampling the buffers can hold. */
    bool acceptsFactors (float newStretch, float newPitch) const noexcept;
    int applyFactors (float newStretch, float newPitch, bool keepPosition);
    void applySplitFrequency (float stretchForSplit);
    int inputFrameFor (int analysisHop) const noexcept;
    /** Vocoder frames one frame's input runs. */
    int vocoderFramesFor (int analysisHop) const noexcept;
    int startUpInput (float total) const noexcept;
    /** Silent input a flush may feed after the end of the input. */
    int silentAllowance() const noexcept;
    void analyseStep();
    int lowBandStep();
    int highBandStep();
    void trimMarks();
    void updateDrift (int step);
    void restartVocoder();
    /** Gives the splitter the stored order, over the formant factor when that is above 1. */
    void updateSplitterEnvelopeOrder();
    /** Appends the input's silence marks (every channel exactly 0; null input is silence). */
    void markQuietInput (float** in, int frames);
    /** Zeroes the low band, in the `produced` samples just split, where the input is silent after
        a sound that held on. */
    void silenceLowBandInGaps (float** low, int produced);
    /** Whether the input's last H / 4 samples hold on (see markQuietInput). */
    bool sustainedBefore() const;

    std::unique_ptr<CKelvaneMC> vocoder;
    CPitchMarks marks;
    std::unique_ptr<CPSOLAAnalysisIf> analysis;
    std::unique_ptr<PSOLASynthForKelvanePro::CPSOLASynthesisIf> synthesis;
    CResampleBase* resampler = nullptr;
    std::unique_ptr<CFFTSplit> splitter;

    float sampleRate = 0.0f;
    float splitFrequency = 2000.0f;
    float resamplingFactor = 1.0f;
    float formantFactor = 1.0f;
    double envelopeOrder = 128.0;
    int outputStep = 0;
    int frameOutput = 0;
    int lowWaiting = 0;
    int highWaiting = 0;
    int stepIndex = 0;
    int expectedInput = 0;
    long long frameCounter = 0;
    bool analysisFlushed = false;
    bool fresh = true;
    bool vocoderRan = false;
    double analysedOutput = 0.0;
    double expectedOutput = 0.0;
    double resampledOutput = 0.0;
    double outputDrift = 0.0;
    double vocoderInputPosition = 0.0;

    CTBuffer<float> lowBand; // channels x K
    CTBuffer<float> highBand; // channels x K
    CTBuffer<float> mix; // (2K) x channels, interleaved
    CTBuffer<float> silence; // one channel of K zeros, the pre-roll and the flush input
    CTBuffer<unsigned char> quietInput; // 1 x (K + H): silence marks of the input the bands trail
    int quietPending = 0; // marks not yet matched by band samples
    long long quietBase = 0; // the input position of the first pending mark
    bool lastGated = false; // the band sample before the pending ones was zeroed
    double soundEnd = 0.0; // the input position where the last zeroed run starts
    double soundResumes = 0.0; // and where the sound after it starts (max while unknown)
    bool soundEndSustained = false; // the sound before it held on up to it
    bool previousQuiet = true; // the last input sample was silent
    int quietRun = 0; // silent input samples up to the first pending mark
    CTBuffer<float> recentEnergy; // 1 x H / 4: the last input samples' power, a ring
    int recentAt = 0; // the ring's oldest sample
    float* lowPointers[StretchLimits::maxChannels] = {};
    float* highPointers[StretchLimits::maxChannels] = {};
    float* silentPointers[StretchLimits::maxChannels] = {};
};

/** The "Pro" engine (Pro modes 0 and 1): the frame processor behind the block layer of the
    Pro-family interface. Input and output FIFOs of K frames per channel; the output starts after
    the start latency, so the first output frame delivered is aligned with the first input frame;
    output comes in blocks of a fixed size of at most 1024 frames. */
class CkelvanePro final : public CkelvaneProDirect
{
public:
    CkelvanePro();
    ~CkelvanePro() override;

    CkelvanePro (const CkelvanePro&) = delete;
    CkelvanePro& operator= (const CkelvanePro&) = delete;

    /** CkelvaneProDirect::init, then the FIFOs. */
    int init (int blockSize, int channels, float sampleRate);

    /** Appends the input and delivers one block when it can be completed (0); otherwise -1 with
        the input kept. DspStatus::badArgument, nothing consumed, for input beyond the FIFO's free room. */
    int process (float** in, int inFrames, float** out) override;
    int getFramesNeeded() override;
    /** -1 (the old size kept) for sizes outside 0 .. 1024: the FIFOs are sized for that. */
    int setOutputBlockSize (int frames) override;
    int setStretchPitchAdjustStretch (float* stretch, float pitch, bool keepPosition) override;
    int setStretchPitch (float stretch, float* pitch, bool keepPosition) override;
    int reset() override;
    int flush (float** out) override;
    int getBufferedOutputFrames() override { return outputFill; }
    double getInputPosition() override;

private:
    void takeLatency();
    /** Runs one frame from `in` (null: a silent flush frame) into the output FIFO. */
    int frameIntoOutput (float** in, int frames);
    void deliver (float** out, int frames);
    /** One frame of the input held, completed with silence: its output count. */
    int flushHeldInput();

    CTBuffer<float> inputFifo;
    CTBuffer<float> outputFifo;
    float* inputPointers[StretchLimits::maxChannels] = {};
    float* outputPointers[StretchLimits::maxChannels] = {};
    int blockSize = 0;
    int outputFill = 0;
    int inputFill = 0;
    int latency = 0;
    long long inputTotal = 0; // input frames handed over since the reset
    long long delivered = 0; // output frames delivered since the reset
    bool firstCall = true;
};
