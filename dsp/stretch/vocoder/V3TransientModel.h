#pragma once

/** The transient model of the V3 phase vocoder: where a hit is and where it belongs in the
    stretched stream. One rule for every ratio r = Hs / Ha:

    1. Finding. A hit peaks at the loudest sample of the frame's windowed input (the window makes
       it the hit this frame is about) and starts where the input's power rises most steeply in the
       `attackReach` samples before that peak: the first cycle of a kick, the click of a hat, also
       over the sound of other instruments, which never leaves the quiet a hit could be told by.
       Where nothing rises there by `attackRise` (a note that swells, the later cycles of a kick
       whose start an earlier frame found) the loudest sample stands for the start.
    2. Deciding. A hit starting s samples from the frame's centre belongs at s r: the frame moves it
       by s (r - 1) whole samples, the stream's first frame as any other. A frame moves only hits
       within `placementReach` of its centre, so that s r stays within a quarter frame, where the
       window still carries the hit; one found farther out stays where the frame holds it.

    Placed by a later sample than its start (its loudest one, a later cycle), a stretch by r puts
    a hit (r - 1) times that lead late. Nothing here depends on the size of the ratio; the
    constants are in `V3TransientModel::table`. Nothing allocates. */
class V3TransientModel
{
public:
    struct Constants
    {
        int attackReach; // samples before a hit's loudest one searched for its start
        int riseWindow; // samples whose power after a candidate start is measured
        int riseContext; // samples whose power before it is measured
        float attackRise; // power ratio a start rises by at least (6 dB)
        float quietShare; // of the power at the peak: quieter counts as silence
        int placedReachShare; // a placed hit stays within frameLength / this of the centre
        int foundReachShare; // no frame moves a hit found farther than frameLength / this
    };
    static constexpr Constants table { 256, 64, 256, 4.0f, 1.0e-4f, 4, 8 };

    /** Where a hit lies in a frame, in samples from the frame's centre. */
    struct Hit
    {
        int start = 0;
        int loudest = 0;
    };

    /** The farthest from a frame's centre that it moves a hit from (rule 2): at least a hop. */
    static int placementReach (int frameLength, int analysisHop, float ratio) noexcept;

    /** Rule 1. windowedFrame: fftSize values in zero-phase order (replaced by their absolute
        values); input: the frame's frameLength unwindowed samples, its centre at frameLength / 2. */
    static Hit findHit (float* windowedFrame, const float* input, int frameLength, int fftSize) noexcept;
};
