#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

/** A sound's start out of digital silence in the frames of a phase vocoder without held regions
    (the multichannel core, the mobile V3 vocoder), and the overlap-add normalisation around it.

    A frame plays what it holds where it holds it: a start d samples from the frame's centre lands
    d from the centre in the output, where the stretch by r puts it r d from there. Compressed, the
    frames that hold a start each put it (1 - r) d early or late, and their copies of its opening
    lay apart; with phase resets that differ by w (Ha - Hs) from one frame to the next, a low
    partial (a kick's body) cancelled between them. So, compressed, every frame whose input holds
    a start out of silence (at least V3OffsetContinuation::minimumSilence samples of it) plays its
    analysis phases delayed by (r - 1) d, which puts the start where the stretch puts it, and the
    phases of the frames after it carry that delay on (delayPhases): the frames over a start all
    play its opening at the input's pace from one place, in phase. No frame plays anything ahead
    of the last start's stretched place: a frame whose input lies wholly after the start still
    reaches back before it in the output.

    Stretched, a frame whose start lies at or after its centre puts it (r - 1) d early, ahead of
    where the stretch puts it, and plays silence up to there (V3SilentLeadIn): from there on it
    played the sound (r - 1) d into it, without its opening, so that the first frames over a start
    left it out. Such a frame is delayed alike, while its stretched start lies within it, and
    plays the opening from there; one whose stretched start lies beyond it plays nothing. A frame
    whose start lies before its centre keeps its placement: its copy of the opening comes
    (r - 1) |d| late, where the frames before it play the sound already. Aligned too, the frames
    after those, which place the sound by the stretch, would play the opening again, a syllable
    heard twice. It plays nothing ahead of its copy, and the copy enters the sum along a raised
    cosine over an analysis hop, with the frame's weight in the normalisation: counted at once,
    the weight lowered the gain faster than the copy's sound rose, and the sum bent as sharply as
    a click. Its owner carries the phases of such a frame on from the frame before rather than
    resetting them at the copy's onset (holdsLateCopy): reset, the copy's low partials (a kick's
    body) came (r - 1) |d| late against the same partials in the frames before it and cancelled
    with them where that delay is half their period.

    The overlap-add is normalised by the window products of the frames that sound at each output
    sample, the analysis window moved with a frame's delay and a late copy's weight rising with
    it, not by those of frames that play silence there (a frame ahead of a start or of its late
    copy, a frame of silence): fewer frames hold a start's opening than the steady sum. The gain is
    at most maxGain times the steady one.

    Channel 0 decides for every channel. init allocates; nothing else does. */
class V3StartAlignment
{
public:
    static constexpr float maxGain = 4.0f;

    /** Allocates for frames of frameLength samples. */
    void init (int frameLength);
    /** No start known, no weight in the sum. */
    void reset() noexcept;
    /** Follows new windows (frameLength values each) and synthesis hop: the steady sum of their
        product bounds the gain. */
    void restart (const float* analysisWindow, const float* synthesisWindow, int synthesisHop) noexcept;

    /** Channel 0's input of the next frame (frameLength samples, the centre at frameLength / 2),
        before its phases are synthesised; ratio: Hs / Ha; hop: the output samples from the last
        frame's centre to this one's; analysisHop: Ha. */
    void findStart (const float* input, double ratio, int hop, int analysisHop) noexcept;

    /** Whether the frame plays a start where the stretch puts it: its phases are the analysis
        phases, delayed. */
    bool placesStart() const noexcept { return placedStart != noStart; }

    /** Whether the frame holds a late copy of a start (stretched, the start before its centre). */
    bool holdsLateCopy() const noexcept { return copyRise > 0; }

    /** The samples the frame is delayed by (0 but in a frame over a start: compressed, or
        stretched with the start at or after its centre). */
    int delay() const noexcept { return shift; }

    /** Turns synthesis phases (bins 1 .. bins - 1 of a transform of fftSize) by the frame's delay,
        as the frame's samples are moved by it. */
    void delayPhases (float* phases, int bins, int fftSize) const noexcept;

    /** Every channel's synthesised frame (fftSize values in zero-phase order): moved by the delay
        (its first samples wrap to its end and its last to its start, silence ahead of the start
        and the window's tail), then silent ahead of the last start, and a late copy risen over
        its first samples. Before quietenLead and the overlap-add. */
    void placeFrame (float* frame, int fftSize) const noexcept;

    /** Channel 0, once per frame after its overlap-add: adds the frame's window product where it
        sounds (analysis and synthesis windows of frameLength) and takes the gains of the next
        `hop` output samples, then moves on by it. */
    void addFrame (const float* analysisWindow, const float* synthesisWindow, int hop) noexcept;

    /** The normalisation gains of the hop addFrame took. */
    const float* gains() const noexcept { return buffers[gainRow]; }

private:
    static constexpr int weightRow = 0, gainRow = 1;

    /** The share of a late copy the frame plays `offset` samples from its centre (1 where it holds
        none). */
    float copyShare (int offset) const noexcept;

    CTBuffer<float> buffers; // 0: the window products of the frames where they sound, 1: gains
    int frameLength = 0;
    int halfFrame = 0;
    float leastWeight = 0.0f; // the steady weight's least sum / maxGain
    int soundFrom = 0; // the last start's stretched place, from the frame's centre
    int shift = 0;
    int copyRise = 0; // the samples a late copy rises over; 0: the frame holds none
    static constexpr int noStart = -(1 << 30);
    int placedStart = noStart; // the start the frame placed by the stretch, from its centre
    bool silentFrame = false;
};
