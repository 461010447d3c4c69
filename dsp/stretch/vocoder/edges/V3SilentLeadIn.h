#pragma once

/** What a frame of a phase vocoder (the V3 ones, the multichannel core) plays of the silence or
    the quiet decay before a sound.

    A stretch by r puts an input sample s samples from a frame's centre at s r in that frame's
    output. Where the frame's input is silent from its first sample up to the first sample that
    sounds (louder than `quietShare` of the frame's loudest), its output up to where the stretch
    puts that sample stands for silence, and the frame plays none of it: the output is zero there,
    faded in over the `fade` samples before. Otherwise a frame spreads what it holds over its
    whole synthesis window: propagated or held phases turn each region of a hit by a rotation of
    its own, which moves a low region's share by up to half a frame, the DC and Nyquist bins are
    constant over the frame, and held regions play their input where it lies in the frame, not
    where the stretch puts it. The first hit of a stream, or a note after a rest, then rose out of
    a floor that an onset detector took for its start.

    Where the frame itself puts that first sound earlier (an onset frame moves a hit only as far
    as its reach; a frame after it puts its transient back where it can), the silence ends there,
    so the frame's own hit keeps its attack. A frame whose input sounds from its first sample
    plays as it would: what lies before a hit that follows other sound is the held regions' matter
    (V3HeldRegions).

    A vocoder without held regions (the multichannel core, the mobile V3 vocoder) has the same
    fault before a hit that follows a quiet sound, a decay it rises out of: each frame plays the
    hit where it lies in its input, so frames a hop apart put it a hop's stretch apart, and the
    ones ahead of the stretch leave faint copies of its attack where the output should hold the
    decay. Such a frame is
    quiet up to its first loud sample (louder than `loudShare` of its loudest), and reaches its
    loudest within 1 / `riseDivisor` of a frame after it (a hit; a swell or a syllable that rises
    slower plays as it would). Its output up to where the stretch puts that loud sample stands
    for the quiet lead: it plays there no louder than the lead's loudest sample under the
    analysis window. The lead ends `fade` samples before the loud sample, and so does the output
    held to it: what lies nearer is the hit's own rise. Where the output is louder, it is lowered
    by one gain, which rises back to one over those `fade` samples.

    A hit out of a louder decay (a hat's ring, a kick's body within 20 dB of the next hit), or one
    that takes longer to its loudest (a kick's body swelling after its click), leaves the same
    copies, and each bends the smooth decay under it as sharply as the hit's attack: a click.
    Such a hit steps over its lead: the input first reaches `riseShare` of the frame's loudest
    within 1 / `riseDivisor` of a frame after a loud sample that is more than `stepOverShare`
    times as loud as every sample of the 1 / `riseDivisor` of a frame before it, leaving out the
    `fade` samples just before it (the hit's own rise); that sample starts the hit. Holding the
    lead to its loudest would leave a copy as loud as the decay, still a click, and would lower
    the decay with it (each hit would sound ducked). So where the stretch lengthens and the hit
    lies after the frame's centre, the frame plays nothing from `fade` samples before where it
    plays the hit up to where the stretch puts it, faded out and back in over `fade` samples:
    the copy goes, and the frames behind the hit play the decay there. Nothing allocates. */
class V3SilentLeadIn
{
public:
    static constexpr float quietShare = 1.0e-4f; // of the frame's loudest sample (80 dB down): silence
    static constexpr float loudShare = 0.1f; // of the frame's loudest sample (20 dB down): a hit
    static constexpr int riseDivisor = 8;
    static constexpr float riseShare = 0.5f; // of the frame's loudest sample (6 dB down): risen
    static constexpr float stepOverShare = 2.0f; // of every sample before it (6 dB up): a step
    static constexpr int fade = 32;

    struct QuietLead
    {
        int loudStart; // the first loud sample, in samples from the centre (-half: no hit, half: no sound)
        float peak; // the loudest sample of the lead, windowed
        bool stepOver; // the hit steps over a louder or longer lead: only its early copy goes
    };

    /** Where the first sounding sample of the frame lies, in samples from the centre: -half when
        the frame starts in sound, half when it holds none. input: frameLength samples, the centre
        at frameLength / 2. */
    static int soundStart (const float* input, int frameLength) noexcept;

    /** Silences a synthesised frame (fftSize values in zero-phase order) from its first sample
        up to `end` samples from its centre, fading in over the `fade` samples before end. */
    static void silenceUpTo (float* frame, int frameLength, int fftSize, int end) noexcept;

    /** The quiet lead of the frame: input and window of frameLength samples, the centre at
        frameLength / 2. */
    static QuietLead quietLead (const float* input, const float* window, int frameLength) noexcept;

    /** Lowers a synthesised frame (fftSize values in zero-phase order) from its first sample up
        to `end` samples from its centre by the gain that keeps it within `limit` up to the `fade`
        samples before end, over which the gain rises to one. */
    static void limitUpTo (float* frame, int frameLength, int fftSize, int end, float limit) noexcept;

    /** Both of the above for a vocoder without held regions: a synthesised frame (fftSize values
        in zero-phase order) of `input` (frameLength samples under `window`, the centre at
        frameLength / 2), stretched by synthesisHop / analysisHop, plays nothing of the silence
        before its first sound and no more than its quiet lead's loudest before a hit (or steps
        over that lead), up to where the stretch puts the sound. */
    static void quietenLead (float* frame, const float* input, const float* window, int frameLength, int fftSize, double synthesisHop,
                             int analysisHop) noexcept;

    /** The first sample at or after `from` (samples from the centre) of the frame's input
        (frameLength samples, the centre at frameLength / 2) that steps over everything in the
        1 / riseDivisor of a frame before it, leaving out the fade samples just before it, and is
        loud (see the class); frameLength / 2 for none. */
    static int stepAfter (const float* input, int frameLength, int from) noexcept;

    /** Silences a synthesised frame (fftSize values in zero-phase order) from `from` up to `end`
        samples from its centre, fading out over the `fade` samples before from and back in over
        the `fade` samples before end. */
    static void silenceBetween (float* frame, int frameLength, int fftSize, int from, int end) noexcept;

private:
    /** Where a hit steps over its lead (see the class), from the frame's first sample; -1 for none. */
    static int stepOverLead (const float* input, int frameLength, float loudest) noexcept;

    static void scaleUpTo (float* frame, int frameLength, int fftSize, int end, float gain) noexcept;
};
