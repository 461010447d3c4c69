#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

class CFFT;

/** What the held regions of the V3 phase vocoder play.

    A region is held while a transient is still coming (its energy lies late in the frame): played
    from the frame's own spectrum, it would put the hit ahead of where the stretch puts it. It
    carries the sound before the hit instead, which is what its last steady frame held - as long
    as there was sound in that frame. A sound rising out of silence (a note that swells, a voice,
    the first strum of a stream) has its energy late in every frame it enters, so its regions read
    as a transient still coming, and holding the silence before it mutes it until its onset frame.

    A sound that swells under a sound already there (a voice rising out of the soft consonant
    before it) is muted the same way: the held magnitudes keep the consonant's level while the
    input before the hit rises far over it, and the stretched word starts late.

    So the frames that hold while a hit approaches (from the first of them to the frame where the
    hit arrives) choose what their held regions play:
    - the last steady frame before the approach, when that frame holds sound and the input has
      not swelled far over it: its magnitudes;
    - their own input before the hit, when that frame is silent next to it (more than
      `silenceRatio` below it in energy) or the input has swelled over it (more than `swellRatio`
      over its magnitudes in power per unit of window weight): the frame's samples up to where
      the hit arrives, or up to the frame's centre when it has already arrived there, and no
      further ahead of the centre than one analysis hop (what lies further ahead the next frames
      play, nearer their centres, so less early); faded out over `cutFade` samples, windowed and
      transformed as the frame itself, and turned like a steady region. A stretch puts what lies
      ahead of the centre later than the frame plays it, so stretching, a swell is played up to
      the centre: up to a hop ahead, its rise came out early. Compressed, what lies behind the
      centre lands early instead and what lies ahead late, and the hop ahead stays.
      A note that swells out of silence (the frame's hit rises out of it but is no hit by
      V3TransientClassifier::startsHit) has no attack that could play early: stretching, its
      frames play one hop past their centre wherever it arrives. Cut at their centre, they left
      the stretched swell a hole after the last of them, where only the onset frame plays, and it
      plays there the swell's quieter opening, at the input's pace ahead of the sample it places.
    The hit arrives at its first sample, from its start (V3TransientModel) on, that comes within
    `silenceRatio` of the loudest the input reaches from there to the frame's end: what lies
    before is silent next to the hit by the same measure as the frame before it. A click or a
    kick arrives at its start. A note swelling out of silence starts where the input leaves
    digital silence, but reaches that level only well after: cut at its start, the frames over
    its opening would play little more than its first samples, and leave it several dB low.
    Nothing from the hit's arrival on is played, so a hit after silence still comes out of
    silence, and the sound before it is played where a steady frame would play it.

    Held magnitudes play no louder than the input they stand in for. A sound that decays while a
    hit approaches (a snare's tail before a ghost note) goes on decaying in the input, and the
    last steady frame's magnitudes would hold its level from a hop or more before: the soft first
    stroke of a flam came out under that level, and an onset detector found the loud one. So the
    held magnitudes are scaled, as a whole, down to the power per unit of window weight of the
    frame's own input before the hit (the played input's, cut where the hit arrives), whenever
    that is lower than theirs; never up, since a hit's rise is not theirs to play.

    What this leaves to the frames around the hit. A frame plays its input at the offsets it has
    in the input, where a stretch by r wants offset s at s r: what it plays ahead of its centre
    lands early, what it plays behind lands late, by |s| (r - 1). The frames of an approach play
    nothing from their cut on, yet their windows count in the overlap-add normalisation, so from
    where the onset frame puts the hit to the end of the last approach frame's window the sound
    after the hit comes from the onset frame and the frames after it alone, and plays low. The
    gap is widest where the hit arrives just before an approach frame's centre and the onset
    frame follows it (a pluck, whose faint first cycles make the arrival a little ahead of its
    attack). Letting such a frame play on up to one hop past its centre closes the gap but puts
    what follows the arrival within that hop early; cutting every frame at its centre puts nothing
    early but leaves a swell's opening low; leaving the approach frames' windows out of the
    normalisation after their cut leaves the onset frame's moved hit nearly alone there, and it
    comes out far over the input. None of these is taken for a hit; the first is for a note that
    swells out of silence (above), which has no attack to put early.

    init allocates; nothing else does. */
class V3HeldRegions
{
public:
    static constexpr double silenceRatio = 100.0; // 20 dB
    static constexpr double swellRatio = 10.0; // 10 dB
    static constexpr float silentShare = 0.1f; // silenceRatio as a ratio of magnitudes
    static constexpr int cutFade = 32;

    /** Allocates for frames of up to fftSize samples. */
    void init (int fftSize);

    void reset() noexcept { playing = approaching = false; }

    /** Once per analysed frame, from channel 0. anyHeld: the frame has held regions; hitHere: it
        has onset regions (the approach of a hit ends with them). history: the channel's
        frameLength input samples, the centre at frameLength / 2; stretching: the ratio is over 1;
        hitStart: where the hit starts, in samples from the centre; heldMagnitude: bins
        0 .. fftSize / 2 as held regions keep them; swelling: the hit is a note that swells. */
    void choose (bool anyHeld, bool hitHere, const float* history, const float* window, int frameLength, int fftSize, int analysisHop,
                 bool stretching, int hitStart, const float* heldMagnitude, bool swelling);

    /** Whether the held regions of the frame last chosen for play its input before the hit. */
    bool playsInput() const noexcept { return playing; }
    /** What the held magnitudes of the frame last chosen for are scaled by (at most 1). */
    float heldGain() const noexcept { return gain; }

    /** Per channel while playsInput: the spectrum of the channel's input before the hit, packed
        and scaled by 1 / fftSize like the frame's own. */
    void analyse (const float* history, const float* window, int frameLength, CFFT& fft);
    const float* spectrum() const noexcept { return preHit[0]; }

private:
    /** Where the hit starting at hitStart arrives, in samples from the centre; not searched
        beyond reach. */
    static int hitArrival (const float* history, int frameLength, int hitStart, int reach) noexcept;

    /** The input before the hit in zero-phase order into the buffer; returns its energy and adds
        the weight of its window (the sum of its squares) to `weight` when given. */
    double cutFrame (const float* history, const float* window, int frameLength, int fftSize, double* weight = nullptr);

    int cut = 0; // where the played input ends, samples from the frame's centre
    float gain = 1.0f; // what the held magnitudes are scaled by
    bool playing = false;
    bool approaching = false; // from the first frame that holds until the hit arrives
    double silenceBefore = 0.0; // energy of the last steady frame before them, times silenceRatio
    CTBuffer<float> preHit; // fftSize: the frame before the hit, then its spectrum
};
