#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/common/CFFT.h"
#include "dsp/stretch/common/CScopedPtr.h"
#include "dsp/stretch/vocoder/IncoherentSumLevel.h"
#include "dsp/stretch/vocoder/PhaseVocoderV3Windows.h"
#include "dsp/stretch/vocoder/V3StagedVocoder.h"
#include "dsp/stretch/vocoder/edges/V3OffsetContinuation.h"
#include "dsp/stretch/vocoder/edges/V3StartAlignment.h"
#include "dsp/stretch/vocoder/transients/HrbTransientState.h"

/** The smaller V3 phase vocoder: the staged scheme of CPhaseVocoderV3 (five stages per channel
    and frame, phases locked to the peaks of channel 0 and every channel rotated by channel 0's
    peak rotations) without its side path, held magnitudes, onset shift or time centroids.

    Regions whose spectrum changes sharply against a few frames back restart their phases from
    the analysis (onsets); everything else propagates. Over a sound's start out of digital
    silence, the frames that hold it (compressed every one, stretched those that hold it at or
    after their centre) play its opening at the input's pace from where the stretch puts it, in
    phase, and nothing plays ahead of it; stretched, the frames after them play their late copies
    of it faded in, with phases carried on rather than reset. The overlap-add is normalised by the
    window products of the frames that sound at each output sample (V3StartAlignment). Frames that
    carry on a sound without adding up in phase (stretched noise) are brought to the level the
    sound had (IncoherentSumLevel); the stream's first frame and passed-through frames stand
    alone. A frame plays nothing of the silence before its first sound, and no more than its quiet
    lead's loudest before a hit, up to where the stretch puts them (V3SilentLeadIn): without held
    regions, every frame ahead of a hit's stretched place would play a copy of its attack there.
    At ratio 1 outside transient mode the analysed spectra pass through unchanged.

    init allocates; nothing else does. No locks: the owner serialises calls. */
class CPhaseVocoderV3mobile final : public V3StagedVocoder
{
public:
    static constexpr int stagesPerChannel = 5;
    static constexpr int lowestPrimingStep = -511;

    CPhaseVocoderV3mobile() = default;
    CPhaseVocoderV3mobile (const CPhaseVocoderV3mobile&) = delete;
    CPhaseVocoderV3mobile& operator= (const CPhaseVocoderV3mobile&) = delete;

    int init (int frameLength, int analysisHop, int synthesisHop, float ratio, int channels) override;
    void reset() override;
    void reconfigure (int frameLength, int analysisHop, int synthesisHop, float ratio) override;
    /** sideIn is ignored: this vocoder has no side path. */
    int step (float* const* in, float* const* sideIn, float* const* out, int subStep) override;
    void setTransientMode (int enabled) noexcept override { transientMode = enabled != 0; }
    void setUpperBin (int bin) noexcept override { upperBin = bin; }
    void setFinePitch (float factor) noexcept override { finePitch = factor; }
    /** Nothing here maps its output to the input it stands for. */
    void setRepeatCount (int) noexcept override {}
    int getFftSize() const noexcept override { return fftSize; }

    int getUpperBin() const noexcept { return upperBin; }
    int getFrameCount() const noexcept { return frameCount; }
    float getRatioInUse() const noexcept { return ratioInUse; }
    bool isPassThrough() const noexcept { return ratioInUse == 1.0f && ! transientMode; }
    const PhaseVocoderV3Windows& getWindows() const noexcept { return windows; }
    /** The state of peak bin `bin` in the last synthesised frame. */
    HrbTransientState_t getState (int bin) const noexcept { return state[0][bin]; }

private:
    void pushInput (int channel, const float* in);
    void analyse (int channel);
    void measurePhases (int channel);
    void findPeaks();
    void detectTransients();
    void propagatePeakPhases();
    void synthesise (int channel);
    void overlapAdd (int channel, float* out);
    bool previousCallWasEarlierInFrame() const noexcept { return previousStage < currentStage; }

    CTBuffer<float> history; // c x N: the last N input samples
    CTBuffer<float> spectrum; // c x (F + 1): packed, scaled by 1/F
    CTBuffer<float> overlap; // c x N: output accumulator
    CTBuffer<float> magnitude; // c x (S + 1)
    CTBuffer<float> magnitudeHistory; // 3 x (S + 1): channel 0, rotated through historyHead
    CTBuffer<float> phases; // analysis, synthesis (channel 0), current phase, advance, bin advance (S + 1 each)
    CTBuffer<float> rotation; // per bin (written at peaks): rotation, cos, sin
    CTBuffer<float> perPeak; // new phase, sin, cos, change, reference energy (by list position)
    CTBuffer<float> outputSpectrum; // 1 x F
    CTBuffer<float> work; // 1 x F
    CTBuffer<HrbTransientState_t> state; // per peak bin
    CTBuffer<int> intBuffers; // peak bins, region map, candidates (S each)
    CScopedPtr<CFFT> fft;
    PhaseVocoderV3Windows windows;
    V3OffsetContinuation offsetContinuation;
    V3StartAlignment startAlignment;
    IncoherentSumLevel incoherentLevel;

    int frameLength = 0;
    int halfFrame = 0;
    int analysisHop = 0;
    int synthesisHop = 0;
    int emittedHop = 0; // the hop the last frame emitted: its centre's distance to the next one's
    int channels = 0;
    int upperBin = 0;
    int fftSize = 0;
    int frameCount = 0;
    int peakCount = 0;
    int currentStage = 0;
    int previousStage = 0;
    int historyHead = 0;
    float ratioInUse = 0.0f;
    float pendingRatio = 0.0f;
    float finePitch = 1.0f;
    bool transientMode = false;
};
