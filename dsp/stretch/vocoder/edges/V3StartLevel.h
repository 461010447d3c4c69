#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/eq/ParametricEqDesign.h"

#include <cstdint>

/** The level of a sound that rises out of digital silence in the output of the V3 phase vocoder,
    and of what its frames smear past where they place anything.

    Model: a stretch by r plays the input sample at t at the output sample t r, at the level it has
    in the input. So over the first frame length of output from where the stretch puts a sound's
    start, the output's short-time power follows the input's at the position each output sample
    stands for: the output is scaled by the square root of the input's power over the `window`
    input samples around that position against the output's over the r times as many samples
    around the output sample, bounded to `lowestGain` .. `highestGain`. Both windows are centred
    on the sample as far as the hop reaches past it, and end together where it ends. Stretched by
    more than 2, the output's window is held to twice the input's, and the input's shortened to
    match (2 `window` / r samples): the frames leave a start's opening with a hole a hop or two
    wide, and a gain read over r times the input's window would average it away with the louder
    output after it, over more output than the opening it must shape. Over the second half of
    that span the gain fades to 1 along a raised cosine; from then on the output is as
    synthesised, but for the cap below.

    Stretched, the frames keep a hit at the input's pace (keepAtPace): from the hit's start to a
    little past its loudest sample they play the input unstretched, around where the stretch puts
    that sample. The output's samples there stand for the input at its pace, and over them the
    output's window is the input's own (`window` samples); the input is read at its pace over
    them and where the stretch puts the rest of the window. An ideal output may also stretch the
    hit, so over a kept hit an output between that reading and the one at the stretch alone is
    left as it came, lifted only where it is softer than both and lowered only where it is louder
    than both: a hit kept at its pace opens more steeply than the stretch reads it, and lowered to
    that reading alone its opening lost much of its level.

    That holds for stretched output (r >= 1). Compressed, an ideal output may also keep a hit's
    opening at the input's pace, and the vocoder lowers an opening kick's body on purpose, so the
    output is not held to one reading. Over the same span a sample is lifted only where it is
    softer than both readings of the input, over the window around where the stretch puts it and
    over as many samples as the output's window around where it stands at the input's pace (as far
    from the start as from the start's place in the output), and then up to `compressedHeadroom`
    under the softer of the two: below both it is wrong whichever the ideal. Compressed frames of
    a noise (a hi-hat's or a snare's opening) add up out of phase, and the measure that makes up
    for that (IncoherentSumLevel) waits for the opening's frames to leave the sum, so without the
    lift such an opening came out soft. The headroom leaves alone an opening kick's body that the
    vocoder lowers on purpose. The same holds after every hit the vocoder finds (markHit), whose
    frames stand alone too: over the frame length after a hit a compressed output is lifted the
    same way (a snare's or a hi-hat's ring came out soft after every hit). Only lifted: what
    sounds before the hit lies in the output's window but not in the input's. And a sample is
    held to at most `compressedHeadroom` over the loudest the input gets, over as many samples as
    the output's window of `window` samples, anywhere from where the sample stands at the input's
    pace to a window past where the stretch puts it. Louder is no input the sample may stand for:
    the frames brought later, louder input forward into a swell's or a note's opening. The
    headroom leaves alone the short-time level that a noise (a hi-hat) takes by chance.

    The cap. Outside those spans (and after a hit when stretched), a sample is held to at most
    `compressedHeadroom` over the loudest the input gets over two of its blocks within a frame
    length / `capReachShare` either side of where the stretch puts it, and taken down by no more
    than `lowestCapGain`. A frame places a hit where the stretch puts it (V3TransientModel) and
    plays the rest of what it holds at the input's pace: what lies e output samples from its centre
    lands e |1 - 1 / r| input samples from where the stretch puts it. For r from 2/3 to 2 an eighth
    of a frame lets through all that the middle half of a frame's window carries; what the outer
    half carries farther is smear: a decay carried into the quiet after it, or a hit into the quiet
    before it, up to half a frame away and tens of dB over the input there, heard (and read by an
    onset detector) as a stroke of its own. A steady sound is no louder than the loudest of its own
    blocks around it, so it is left alone. Within a compressed hit's span the frame that places
    the hit plays its decay at the input's pace, as an ideal output may, and the span's own rules
    hold.

    Why the frames alone miss that level: the frames that approach a sound out of silence play
    nothing from where the sound arrives in them (V3HeldRegions, V3SilentLeadIn), yet their windows
    count in the overlap-add normalisation; the onset frame moves what it holds to where the
    stretch puts its hit, and the frames after it take that hit out again. A note that swells out
    of silence is no hit, and over some milliseconds after its stretched start the frames left
    deep holes in it, and bumps over it. Each frame keeps its own placement; only the
    level that their sum misses or adds is restored.

    The gains are measured every `gainStep` output samples, joined by straight lines (each
    measured once, so none steps from one hop to the next) and smoothed by two one-pole filters of
    `smoothing` samples, so that their bends add no kinks to the waveform. A start is the first
    sample that is not zero after at least `leadSilence` zeros; the stream opens after silence.
    Levels are measured on channel 0 and its gains go to every channel, so the stereo image stays
    as synthesised. Both powers are read over the band the vocoder keeps: under a rising pitch it
    cuts the bins its owner's resampling would push past Nyquist, and what the input holds above
    that cut is no level the output owes (most of a hi-hat's power may lie there, and measured over
    the whole band the gains lifted what the output keeps to make up for it). A
    fourth-order Butterworth low-pass at the middle of the cut's fade filters both sides alike
    before they are squared. init allocates; nothing else does. */
class V3StartLevel
{
public:
    static constexpr int window = 256; // input samples (5.8 ms at 44.1 kHz)
    static constexpr int leadSilence = 256;
    static constexpr float lowestGain = 0.5f; // -6 dB
    static constexpr float highestGain = 4.0f; // +12 dB
    static constexpr double compressedHeadroom = 1.12; // power, +0.5 dB
    static constexpr int gainStep = 16;
    static constexpr float smoothing = 12.0f;
    static constexpr int capReachShare = 8; // the cap reads the input frameLength / this either side
    static constexpr float lowestCapGain = 0.01f; // -40 dB

    /** Allocates for frames of frameLength samples and hops of up to frameLength. */
    void init (int frameLength);
    /** Also reads the levels over the whole band again. */
    void reset() noexcept;

    /** The band both levels are read over: up to `share` of the sample rate (0.5 and above: the
        whole band). */
    void setUpperShare (float share) noexcept;

    /** Channel 0's input, every sample the vocoder takes in. */
    void pushInput (const float* in, int count) noexcept;

    /** A hit the vocoder found, `fromNext` samples from the next input sample to come (so
        negative): compressed, it starts a span as a sound out of silence does, for the lift only. */
    void markHit (int fromNext) noexcept;

    /** Stretched, the frames keep a hit at the input's pace: the input from `lead` samples before
        its loudest sample (`loudestFromNext` samples from the next input sample to come) to
        `length` samples after that one plays unstretched, the loudest sample at the output sample
        `targetFromNext` samples from the next output sample to come. */
    void keepAtPace (int loudestFromNext, int targetFromNext, int lead, int length) noexcept;

    /** Channel 0's finished output hop, scaled in place while a start is followed. firstInput:
        where the hop's first sample stands in the input, in samples from the next input sample
        to come (so negative); step: input samples per output sample (1 / r). enabled false (a
        frame passed through unchanged): measured, not scaled. */
    void follow (float* hop, int count, double firstInput, double step, bool enabled) noexcept;

    /** Another channel's hop: scaled by the gains follow found for channel 0's. */
    void apply (float* hop, int count) const noexcept;

private:
    static constexpr int maxStarts = 4;
    static constexpr int blockLength = window / 2; // input samples per summed block
    static constexpr int sections = 2; // biquads of the low-pass

    /** Sample x of ring `row` (0 input, 1 output) through that row's low-pass. */
    float inBand (int row, float x) noexcept;

    /** The sum of ring `row` (0 input, 1 output) over the samples from .. to - 1. */
    double energy (int row, std::int64_t from, std::int64_t to) const noexcept;
    /** The gain of the output sample standing for input position t, of the start at `start` (a
        hit when `hit`): outputAt its index in the output, `ahead` the samples of the hop after it. */
    float gainAt (double t, std::int64_t start, bool hit, std::int64_t outputAt, int ahead, double step) noexcept;
    void dropFirstStart() noexcept;
    /** The gain of the output sample at outputAt (`ahead` samples of the hop after it) standing
        for input position t, away from a start's span: at most what holds it to the headroom over
        the loudest the input gets around t. */
    float capAt (double t, std::int64_t outputAt, int ahead, double step) noexcept;
    /** The output's energy over the samples from .. to - 1, slid on from the last window asked
        for within the hop (windows one knot apart share all but a knot's samples at each end). */
    double slidingOutputEnergy (std::int64_t from, std::int64_t to) noexcept;
    /** The input's mean power over what the output's samples outputAt - before .. outputAt +
        after - 1 stand for (outputAt standing for input position t): `stretched` read where the
        stretch puts each of them, `paced` at the input's pace over those within the span of the
        hit the frames keep at it and where the stretch puts the others (the same as `stretched`
        when none lies within it, or compressed). False when the input ring does not hold what
        the stretched reading needs. */
    bool readInput (double t, std::int64_t outputAt, int before, int after, double step, double& stretched, double& paced) const noexcept;
    /** The output sample lies within the span of the hit the frames keep at the input's pace. */
    bool withinKeptHit (std::int64_t outputAt) const noexcept;
    /** The largest mean power of two neighbouring input blocks (as many samples as the output's
        window), from the pair that begins with the block holding `from` to the last that ends by
        `to`, among those summed and still in the ring; -1 when there is none. */
    double loudestBlocks (std::int64_t from, std::int64_t to) const noexcept;
    /** The output window around a sample: `before` samples before it and `after` from it on. */
    void outputWindow (int ahead, double step, int& before, int& after) const noexcept;
    /** gainAt for the latest start at or before t; index: the sample's place in the hop of count. */
    float gainNear (double t, int index, int count, double step) noexcept;

    int frameLength = 0;
    int ringMask = 0;
    int blockMask = 0;
    double blockSum = 0.0; // of the input block being summed
    std::int64_t inputCount = 0;
    std::int64_t outputCount = 0;
    std::int64_t silentRun = 0;
    std::int64_t starts[maxStarts] {};
    bool hits[maxStarts] {}; // the start is a hit (markHit)
    int startCount = 0;
    std::int64_t keptInput = 0, keptOutput = 0; // the kept hit's loudest sample in the input and output
    int keptLead = 0, keptLength = 0; // its span around that sample (empty until keepAtPace)
    float knot = 1.0f; // the measured gain of the last sample of the hop before
    float smoothed[2] { 1.0f, 1.0f };
    bool scaled = false; // the last hop of channel 0 was scaled
    std::int64_t slideFrom = 0, slideTo = 0; // the window slidingOutputEnergy last summed (empty: none)
    double slideSum = 0.0;
    bool banded = false; // the levels are read below a cut
    hParamEQ::BiquadCoefficients bandFilter[sections];
    float bandState[2][sections][2] {}; // per row and section: the transposed form's two states
    CTBuffer<float> energies; // 0: input, 1: output (squared samples, rings of 4 N)
    CTBuffer<float> gains; // N: the gains of the last hop
    CTBuffer<float> blocks; // the input's energy per block of blockLength samples, a ring of 4 N
};
