#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/psola/CPitchMarksIf.h"
#include "dsp/stretch/psola/PSOLASynthForKelvanePro/CPSOLASynthesisIf.h"
#include "dsp/stretch/psola/PsolaFadeTable.h"

#include <limits>
#include <memory>

/** The grain walk shared by the Pro and the V3 PSOLA synthesis: the input history, the output
    accumulator, the walk over the pitch marks, the plain grain, input planning, history trimming and
    delivery. The variants differ in their fade table, in how much history they retain and in the
    grain they overlap (see overlapGrain).

    A hit's start. An onset mark may sit well after the start of its hit (a band-split attack rises
    up to a period ahead of it), so the span of the mark before it holds that start. Grains overlap
    mark to mark: the grain after a mark fades in the very samples the mark's own grain fades out,
    so playing the mark before an onset once, then the onset mark, gives that span back exactly.
    Taking it twice plays the hit's start twice, the first copy a click a grain ahead of the hit.
    So when the walk would take the mark before an onset more than once and its span peaks far
    above the span before it, the earlier, quiet mark takes the extra turn instead: the hit's start
    plays once, seamless into the onset grain, at the same output time.
    Nor does the walk take an onset mark twice in a row, as planInputNeed plans: the onset's grain
    fades in over the span before the mark, where a hit's start lies, so a second turn played the
    hit once more a grain after itself. The mark after the onset takes the extra turn.

    A sound out of silence. Over silence the marks lie far apart (the analysis steps half a window
    at a time), and the last silent mark's grain is long: compressed, it moved the read position
    past the mark whose span holds the sound's start, and the grain taken next faded the start in
    at the input's pace ahead of its own mark, well before where the stretch puts it and with a
    step where the grains met. So a silent grain (its span at most V3SilentLeadIn::quietShare of
    the next one's peak) before a span that holds a sound ends where the read position reaches the
    place that puts the sound's first sample where the stretch puts it; it is only shortened, and
    what it holds is silence. A walk whose owner sets the read position (setReadPosition: the Pro
    engine's high band, which follows its low band, and the V3 side input) is placed by that owner
    and keeps its grains.

    Crossfades. The fades of two overlapping grains sum to one, which keeps the level of grains that
    hold the same sound in phase: marks played in order, or the periods of a tone the marks follow.
    Where the walk skips or repeats a mark, the two grains hold different stretches of the input,
    and noise (a hi-hat's ring, a snare's tail, breath) adds up in power there: with weights a and b
    the crossfade plays it at a^2 + b^2 of its power, half of it in the middle, and a stretched or
    compressed noise would come out soft. So each crossfade measures how its two grains correlate
    (r, clamped to [0, 1]) and scales the sum by (a + b) / sqrt(a^2 + b^2 + 2 a b r), which gives it
    the power the two grains would have in phase: the power of one grain where the fades sum to one.
    Neither grain then plays louder than itself (a and b scaled that way stay at or under 1), and
    grains in phase pass unchanged, so a walk that plays its input in order stays transparent. A
    shift crossfades different parts of a period by design, and a tone's grains then correlate as
    little as noise's; its level is the shift's own. So under a shift a grain that repeats at its
    mark's period (the span before the mark against the span a period earlier) counts as in phase as
    far as it repeats. The weights are the ones the grains were laid down with: beyond an octave
    down the next grain fades in over part of the last one's fade-out only.

    Buffers: every channel's history and accumulator hold `capacity` samples plus a headroom of
    PsolaLimits::historyHeadroom in front of index 0, so that a grain may reach back before the
    retained history. History samples at and beyond the fill are kept zero, so a grain that reaches
    past the input (the last mark after a flush) reads silence. */
class PsolaGrainSynthesis : public PSOLASynthForKelvanePro::CPSOLASynthesisIf
{
public:
    int startAt (int position) override;
    void reset() override;
    void shiftMarkIndices (int delta) override;
    int process (float** in, int frames, float** out) override;
    int setOutputLength (int n) override;
    int planInputNeed() const override;
    void setPlanLead (int frames) override { planLead = frames; }
    void setPitchFactor (float pitch) override;
    void setGrainResamplingOff (bool off) override { grainResampling = ! off; }
    void setTimeFactor (float timeFactor) override;
    void setStrengthThreshold (float threshold) override { strengthThreshold = threshold; }
    int getFreeCapacity() const override { return capacity - inputFill; }
    int getOutputWritten() const override { return outputWritten; }
    void freeze (bool frozen) override;
    double getReadPosition() const override { return readPosition; }
    float setReadPosition (double base) override;
    void setOutputLengthOnly (int n) override;
    int getCurrentMarkIndex() const override { return currentMarkIndex; }
    void cutAfter (double soundEnd, double resume) override;

protected:
    /** What distinguishes a variant: its fade table length and the samples of history it keeps
        before the earliest sample a grain may still need. */
    struct Variant
    {
        int fadeTableLength;
        int historyRetention;
    };

    PsolaGrainSynthesis (CPitchMarksIf* marks, Variant variant);

    /** Allocates the buffers (throws DspBadAlloc); capacity 0 means the default. */
    void allocate (int outputLength, int channels, int capacity);

    /** Overlaps one grain around the mark at history index h: `count` samples before it fade in
        over the accumulator's tail, the grain period P after it follow. Returns DspStatus::ok, or -1
        when the grain's samples lie outside the history or accumulator. The plain grain by default. */
    virtual int overlapGrain (int h, int count, int grainPeriod);
    int overlapPlainGrain (int h, int count, int grainPeriod);
    /** The weight of the ending grain at sample j of a crossfade that begins `lead` samples into
        its fade-out: 0 past the fade-out, and for a grain of unknown fade (endingLength 0). */
    float endingWeight (int j, int lead) const;
    /** The correlation, clamped to [0, 1], of the grain ending in the accumulator at `start` and
        the grain at history index h fading in over it (count samples); 1 when either is silent. */
    float crossfadeCorrelation (int h, int start, int count, float inStep, int lead) const;
    /** The correlation, clamped to [0, 1], of the `count` samples before history index h with those
        a period P before them: near 1 for a sound that repeats at that period; 0 when the history
        does not reach back so far. */
    float periodicity (int h, int count, int period) const;
    /** Scales the crossfade just summed at `start` so that its expected power is what the two
        grains would sum to in phase. */
    void keepCrossfadePower (int start, int count, float inStep, int lead, float correlation);
    /** The correlation of two signals from their product sum and their powers (both positive),
        clamped to [0, 1]. */
    static float clampedCorrelation (double product, double firstPower, double secondPower);
    /** Grains at least this correlated add up in phase: their crossfade is left as it is. */
    static constexpr float inPhaseCorrelation = 0.999f;

    /** The output samples one grain of period P spans at the current pitch (at least 1). */
    int grainSpan (int grainPeriod) const;
    /** True when [first, end) lies within a history or accumulator buffer (headroom included). */
    bool bufferHolds (long long first, long long end) const;

    const PsolaFadeTable& fades() const { return *fadeTable; }

    /** Channel c's history and accumulator at index 0 (the headroom lies in front). */
    float* history (int channel) const;
    float* accumulator (int channel) const;

    float timeFactor = 1.0f;
    float reciprocalTimeFactor = 1.0f;
    float pitchFactor = 1.0f;
    float periodScale = 1.0f;
    float strengthThreshold;
    float grainStretchLimit = 1.0f;
    float inverseTimeAtLeastOne = 1.0f;
    float interpolatorGain = 0.99f;
    int interpolatorStep = 0;
    bool grainResampling = true;

    double readPosition = 0.0;
    bool followsOwner = false; // an owner sets the read position (setReadPosition)
    int channels = 0;
    int capacity = 0;
    int outputLength = 0;
    int inputFill = 0;
    int outputEnd = 0;
    int outputWritten = 0;
    int endingLength = 0; // the last plain grain's fade-out, in samples (0: unknown) ...
    float endingStep = 0.0f; // ... and its fade table step
    long long inputBase = 0;
    int synthesisPeriod = 0;
    int currentMarkIndex = 0;
    int repeatCount = 1;
    int markPosition = 0;
    int planLead = 0;
    double readBase = 0.0; // the input position that output index 0 stands for (setReadPosition)
    double cutStart = 0.0; // the input from here ...
    double cutEnd = 0.0; // ... up to here is silent in the output

private:
    /** The mark for the next grain (searched forward from the current one), or -1. */
    int nextMark (int currentIndex, double position, int repeats) const;
    /** True when the walk, about to step from the current mark to `next`, the last mark before an
        onset, would take `next` more than once: it then takes the current mark once more instead. */
    bool repeatsBeforeOnset (int currentIndex, int next, double position) const;
    /** The largest magnitude of the history over the span from mark `index` to its period's end,
        or -1 when the history does not hold it all; the first magnitude over stopAbove, once one
        is. */
    float spanPeak (int index, float stopAbove = std::numeric_limits<float>::infinity()) const;
    /** The period of the grain at mark `index`: grainPeriod, or shorter for a silent grain before a
        sound out of silence (see the class comment). */
    int periodBeforeSound (int index, int grainPeriod) const;
    /** Whether mark `index` is an onset: its strength is above the threshold. */
    bool isOnset (int index) const;
    /** True when the span of the mark after `index` peaks far above its own: it holds a hit's start. */
    bool risesAfter (int index) const;
    int readPositionAsSample (double position) const;
    void appendInput (float** in, int frames);
    void trimHistory();
    /** Silences the samples of the block about to be delivered that stand for the cut input. */
    void cutDelivery();
    void deliver (float** out);
    void clearBuffers();
    /** Empties the history and accumulator and clears the read position and fills. */
    void clearStream();

    CPitchMarksIf* marks;
    Variant variant;
    std::unique_ptr<PsolaFadeTable> fadeTable;
    CTBuffer<float> historyBuffers;
    CTBuffer<float> accumulatorBuffers;
};
