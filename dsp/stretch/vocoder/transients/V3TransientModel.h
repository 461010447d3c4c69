#pragma once

/** The transient model of the V3 phase vocoder: where a hit is and where it belongs in the
    stretched stream. One rule for every ratio r = Hs / Ha (c Hs / Ha where the owner synthesises
    each analysis frame c times: the ratio the hops realise):

    1. Finding. A hit peaks at the loudest sample of the frame's windowed input (the window makes
       it the hit this frame is about). Its start is the steepest rise of the input's envelope in
       the `attackReach` samples before that peak. The envelope is the largest magnitude of each
       `envelopeStep` samples, and a step rises by its own over the largest of the `holdLength`
       samples before it. The hold spans more than half a cycle of the lowest kick, so a low sound
       neither dips at its zero crossings nor rises with its own cycles: the click of a kick
       stands out from the body that swells for 10-15 ms after it, from the decaying body of the
       kick before and from the tail of a hat, where the power of a short span rose with each
       cycle. A rise spread over several steps starts at the first of them; within that step the
       hit starts at the first sample louder than the hold before it.
       A hit of several strokes (the bursts of a clap, a flam) starts at its first stroke. The
       steepest rise is the loudest stroke's, and the hold before it holds the strokes before, each
       of which rose over the sound before the hit across a few steps. So before a steepest rise
       of one step, a step above its hold starts the hit when the steps it begins reach
       `attackRise` over that hold, and `strokeShare` of the hit's loudest sample, within
       `rampLength` samples, and the sound stays above that hold from there to the steepest rise
       (a fall back to it ends one event before the next). Started at its loudest stroke, the hit
       lost the strokes before it with the lead the frames silence ahead of a hit, and began that
       much late.
       A kick over the loud body of the one before may rise by less than that at every step: its
       body starts from a zero crossing and takes its first quarter cycle (some 70 samples) to
       rise, and the hold before each of those steps holds the kick's own first steps or the old
       body. So where no step rises, a step above its hold also starts a rise when the steps it
       begins reach `attackRise` over that hold within `rampLength` samples, reaching `swiftShare`
       of the loudest sample there (a hit that arrives at once, not a stroke that builds over
       bounces), and the hit's power rises as a build's must (below). The kick starts at that
       step, not at the loudest cycle of its body some 10 ms later, which a stretch by r put
       (r - 1) times that lead late. Where nothing rises by `attackRise` (a note that swells) the
       loudest sample stands for the start.
       A stroke that builds over a few bursts (the bounces of a roll's stroke, each some dB over
       the one before) rises by less than that at every step: the hold before each step holds the
       stroke's own first bursts. So where nothing else rises, a step may also rise over the hold that
       ends `rampLength` samples before it; the first such step of the steepest rise begins a hit
       that builds, when its first `buildSpan` samples are `buildRise` more powerful than the
       `buildContext` before them. A stroke's power rises so over the decay of the stroke before
       it; a note entering over a held chord, or a later cycle of a note, rises far less. The
       frames place such a hit by its loudest sample, as one that swells: the first step of a
       build lies anywhere within its ramp, too loose a start to move the hit by. The build tells
       where the hit begins in time, which V3TransientClassifier follows.
    2. Deciding. A hit starting s samples from the frame's centre belongs at s r: the frame moves it
       by s (r - 1) whole samples, the stream's first frame as any other. A frame moves a hit by at
       most `placementReach` (s r within a quarter frame, where the window still carries it). A
       new hit found farther out moves as far as that, and lands (|s| - reach) (r - 1) off rather
       than |s| (r - 1). One whose start an earlier frame moved (the same start, a hop further
       back per frame since: the body of a kick that swells after its click) was placed there:
       it stays where the frame holds it, but for the frame whose centre lies within half a hop
       of its loudest sample, which places that sample as it places a hit without a start. A
       repeated frame's k-th synthesis stands k hops Hs further on and puts the hit at s r - k Hs:
       every repeat places it at the same sample of the output.

    Placed by a later sample than its start (its loudest one, a later cycle), a stretch by r puts
    a hit (r - 1) times that lead late. Nothing here depends on the size of the ratio; the
    constants are in `V3TransientModel::table`. Nothing allocates. */
class V3TransientModel
{
public:
    struct Constants
    {
        int attackReach; // samples before a hit's loudest one searched for its start
        int envelopeStep; // samples per envelope value
        int holdLength; // samples before a candidate start whose loudest it must rise over
        float attackRise; // magnitude ratio a start rises by at least (6 dB)
        float quietShare; // of the loudest magnitude searched: quieter counts as silence
        int rampLength; // samples a hit that builds may take to rise by attackRise
        int buildSpan; // samples from a build's first step whose power ...
        int buildContext; // ... is compared with these samples' before it
        float buildRise; // power ratio a hit that builds rises by at least (8 dB)
        float swiftShare; // of the loudest sample: a rise over several steps reaches it within rampLength
        int placedReachShare; // a placed hit stays within frameLength / this of the centre
        float strokeShare; // of the loudest sample: an earlier stroke reaches it (20 dB down)
    };
    static constexpr Constants table { 1024, 16, 512, 2.0f, 1.0e-4f, 128, 192, 1280, 6.31f, 0.5f, 4, 0.1f };

    /** Where a hit lies in a frame, in samples from the frame's centre. */
    struct Hit
    {
        int start = 0;
        int loudest = 0;
        bool rises = false; // the start is a rise by attackRise, not the loudest sample standing for it
        bool builds = false; // without a rise: a hit that builds begins at buildStart
        int buildStart = 0;
    };

    /** The farthest from a frame's centre that it moves a hit as found there (rule 2): at least a
        hop, and so that the hit's place s r lies within frameLength / placedReachShare. */
    static int placementReach (int frameLength, int analysisHop, float ratio) noexcept;

    /** Rule 1. windowedFrame: fftSize values in zero-phase order (replaced by their absolute
        values); input: the frame's frameLength unwindowed samples, its centre at frameLength / 2. */
    static Hit findHit (float* windowedFrame, const float* input, int frameLength, int fftSize) noexcept;

private:
    static constexpr int maxEnvelopeSteps = (table.attackReach + 2 * table.holdLength + table.rampLength) / table.envelopeStep + 1;
};
