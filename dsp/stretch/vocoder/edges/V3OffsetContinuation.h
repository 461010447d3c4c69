#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"

/** Where the input of a phase vocoder (the V3 ones, the multichannel core) ends in digital
    silence: an offset, the mirror of a sound's onset out of silence. The stream's end is one (the
    player pads the input with silence before it flushes), and so is every gap of digital silence
    inside it.

    A frame whose window reaches past the offset holds a window-weighted fraction of the sound,
    and puts the offset where it lies in the input, not at its stretched position: stretched, the
    frames before the offset end their sound early and those after it late, compressed the other
    way round. The output would fade over the half window around the stretched offset, and sound
    from before the offset would go on past its stretched position.

    So from the frame that first holds the offset on, as long as the stretched offset lies in the
    synthesis window:
    - the frame analyses its input continued past the offset with the sound before it: its last
      `period` samples repeated, the period being the lag (from F / 16 on) at which that sound best
      matches itself, so a tone continues in phase. The period reaches back no further than the
      sound stays within `louderRatio` of its level over its last samples (a hit or the louder
      start of a decay is not repeated), is scaled to that level, and decays on as the sound
      decayed just before the offset;
    - what the frames synthesise is silent from the offset's stretched position on, faded over
      `cutFade` samples before it; the first such frame also silences what the frames before it
      left there (compressed, their windows reached past the stretched offset without holding the
      offset itself).
    The output then holds the sound up to its stretched end at the level it had, and nothing after
    it. New sound in the frame after the offset ends the continuation. Only a sound that holds on
    up to the offset is continued (sustainedBefore): a click before silence is left to the
    transient handling.

    init allocates; nothing else does. */
class V3OffsetContinuation
{
public:
    /** Samples of digital silence up to the frame's end that make an offset. */
    static constexpr int minimumSilence = 32;
    static constexpr int cutFade = 32;

    /** Allocates for `channels` channels and frames of frameLength samples. */
    void init (int channels, int frameLength);
    void reset() noexcept;

    /** Channel 0 of each analysed frame, after its hop was pushed: finds a new offset in the hop
        or follows the one found. synthesisStep: this frame's synthesis centre from the last one's;
        ratio: the stretch of the frames; enabled: the frame may continue its input (not in
        transient mode or pass-through). */
    void track (const float* history, int frameLength, int analysisHop, int synthesisStep, double ratio, bool enabled);

    bool isActive() const noexcept { return active; }

    /** Per channel, once per analysed frame: the frame's frameLength input samples, continued past
        the offset while one is active; else history itself. */
    const float* frameInput (int channel, const float* history, int frameLength);

    /** Per channel while active, a synthesised frame in zero-phase order after its inverse
        transform and the overlap-add sum it is about to join: both silent from the stretched
        offset on. On the first frame that holds the offset the sum is also faded over cutFade
        samples before it, since the frames before reached past it without holding it. */
    void cut (float* frame, float* sum, int frameLength, int fftSize) const;

    /** Per channel, the overlap-add sum of frameLength samples (centred on the current synthesis
        frame): silent from the stretched offset on; fade: faded over cutFade samples before it,
        else left as it is there. */
    void silenceSum (float* sum, int frameLength, bool fade) const;

    /** The input frameInput gave `channel` while the continuation is active. */
    const float* continuedInput (int channel) const noexcept { return continued[channel]; }

    /** A sound's last samples in this many blocks of equal length ... */
    static constexpr int sustainBlocks = 4;
    /** ... hold on when no block's energy (blockEnergy[0 .. sustainBlocks - 1]) is more than
        sustainRatio under another's. A click or a short burst before silence is a hit, not a sound
        to continue: repeated, it came out again after itself. */
    static bool holdsOn (const float* blockEnergy) noexcept;

private:
    static constexpr float louderRatio = 4.0f; // 6 dB
    static constexpr float sustainRatio = 100.0f; // 20 dB
    /** Whether the sound holds on (holdsOn) over the last F / 8 samples before the offset. */
    static bool sustainedBefore (const float* history, int end, int frameLength);
    /** How far back from `end` the sound stays within louderRatio of its last F / 8 samples. */
    static int soundReach (const float* history, int end, int frameLength);
    /** The lag at which the last F / 8 samples before `end` best match the samples before them. */
    static int choosePeriod (const float* history, int end, int frameLength);
    int stretchedEnd() const noexcept;
    void cutFrame (float* frame, int frameLength, int fftSize) const;

    CTBuffer<float> before; // channels x F / 2: the period of sound before the offset
    CTBuffer<float> continued; // channels x F: the frame's input continued past the offset
    CTBuffer<float> decayRate; // channels x 1: the continuation's gain from one sample to the next
    CTBuffer<float> decayStart; // channels x 1: and its gain at the offset
    int offset = 0; // the offset in the analysis frame, samples from its centre
    double stretchedOffset = 0.0; // and its stretched position in the synthesis frame
    int period = 1;
    bool active = false;
    bool fresh = false;
};
