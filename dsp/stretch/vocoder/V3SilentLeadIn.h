#pragma once

/** What a frame of the V3 phase vocoder plays of the digital silence before a sound.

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
    (V3HeldRegions). Nothing allocates. */
class V3SilentLeadIn
{
public:
    static constexpr float quietShare = 1.0e-4f; // of the frame's loudest sample (80 dB down): silence
    static constexpr int fade = 32;

    /** Where the first sounding sample of the frame lies, in samples from the centre: -half when
        the frame starts in sound, half when it holds none. input: frameLength samples, the centre
        at frameLength / 2. */
    static int soundStart (const float* input, int frameLength) noexcept;

    /** Silences a synthesised frame (fftSize values in zero-phase order) from its first sample
        up to `end` samples from its centre, fading in over the `fade` samples before end. */
    static void silenceUpTo (float* frame, int frameLength, int fftSize, int end) noexcept;
};
