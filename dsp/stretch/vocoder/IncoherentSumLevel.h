#pragma once

#include "dsp/stretch/buffers/CTBuffer.h"
#include "dsp/stretch/eq/ParametricEqDesign.h"
#include "dsp/stretch/vocoder/RunningOlaNormaliser.h"

#include <vector>

/** The level of what the vocoder's frames sum to where they do not add up in phase.

    The overlap-add normalisation divides the sum of the frames by the sum of their window
    products, which is right for frames that add up in phase: a steady tone whose phases the
    vocoder carries on, or a pass-through frame. Stretched noise does not: each frame's phases
    follow its own input, so successive frames add in power, and what a frame's new phases move
    away from the window's centre the synthesis window then cuts. Normalised for a sum in phase,
    noise (a hi-hat's ring, a snare's tail, breath, a bowed string's hiss) comes out soft, the
    more so the more the frames overlap, so its level moved with the time factor.

    The model measures how far the frames fall short. Each frame's energy is laid out where its
    windowed input held it, weighted by the squared synthesis window (so a hit late in a frame, or
    a decay early in it, owes its power where the frame puts it out, not spread under the whole
    window), and the sum of those layouts, normalised by the sum of squared window products, is
    the power the output owes; the power of the normalised sum is what it has. Over an
    exponential average of about a frame length of both, the square root of their ratio is the
    measured gain, from 1 (frames in phase owe what they have) up to the shortfall of frames that
    add in power.

    Each of two bands, split at `crossoverShare` of the sample rate, owes, has and gets a gain of
    its own: a loop mixes sounds that add in phase (a kick's body, a bass note) with noise that
    adds in power (a hi-hat over them), and one gain for the whole band, set by whichever holds
    most of the power, left the other's level wrong. Both powers are read through a pair of
    second-order Butterworth filters whose squared responses sum to 1 (the input's and the frame's
    powers where each lies in the frame, the sum's over each hop); the gains go on as the sum plus
    the high-passed sum times the difference of the two gains, so equal gains scale the sum alone
    and leave its waveform as it was. Each channel owes, has and gets gains of its own too: the
    channels of a stereo noise, each with phases of its own, need not fall short alike.

    A frame that stands alone rather than carrying the sound on (a new hit, a transient put back
    at its stretched place, a take-over at a hit, the start of a stream, a pass-through) already
    carries its own level. Its power is laid out a second time on its own, and each hop's gain is
    the power the hop owes over the power it has with the lone frames at their level and the
    others short by the band's measured gain: the measured gain where no lone frame is in the sum,
    1 where a lone frame is all of it. A sum over a lone frame would read as frames that do not add
    up, so the measure stops while one is in the sum (a frame length after it came in); it then
    goes on from where it stood, for the sound after a hit is most often the sound before it (a
    hi-hat ringing on under the next stroke). Until a band has been measured over a frame length,
    its gain rises from 1 in proportion.

    Only the sound is measured: a hop whose band owes less than a small share of the sound's level
    (the louder band's, held as it falls) is the floor a decay leaves, or a faint noise under the
    sound, whose frames add in power whatever the sound does; measured, it would give the next hit
    the gain of noise. Frames whose sum says nothing of how the sound adds up hold the measure too:
    frames that cut a sound at its end, and frames that carry a hit on rather than put it back
    (their sum reads the hit's smeared copies as a shortfall that the decay after it does not have).

    init allocates; nothing else does. */
class IncoherentSumLevel
{
public:
    static constexpr int bands = 2;
    /** The bands meet here, in cycles per sample (1.8 kHz at 44.1 kHz): a kick's body, a bass
        line and most notes' fundamentals below, a hi-hat's and a snare's noise above. */
    static constexpr float crossoverShare = 1.0f / 24.0f;

    /** Allocates for frames of frameLength samples, a multiple of 4 (the frame lengths in use are
        powers of two), and sums of `channels` channels. */
    void init (int frameLength, int channels);

    /** Nothing measured, gain 1; the window sums start anew for the hop in use. */
    void reset();

    /** Follows new windows (frameLength samples each) and a new synthesis hop. */
    void restart (const float* analysisWindow, const float* synthesisWindow, int synthesisHop);

    /** The windowed input of `channel`'s next frame (in zero-phase order, fftSize samples): where
        in the frame its energy lies. */
    void addInput (int channel, const float* frame, int fftSize);

    /** The next frame, before any channel's addFrame: the sums move on by its synthesis hop;
        `alone` for a frame that stands alone, `holds` for one that holds the measure (see above). */
    void startFrame (int synthesisHop, bool alone, bool holds);

    /** Lays out the energy of `channel`'s frame (after its inverse transform, in zero-phase
        order) in the channel's sum. After addInput of its input, before addHop. */
    void addFrame (int channel, const float* frame, int fftSize);

    /** Measures the next `hop` samples of `channel`'s normalised sum and chooses the channel's
        gains for them. Moves the channel's sums on by the hop. */
    void addHop (int channel, const float* normalisedSum, int hop);

    /** Applies the hop's gains to `hop` samples of `channel`'s normalised sum, each a straight
        ramp from the last hop's. Every channel's every hop passes here once, in order: the
        channel's high-pass runs on over them. */
    void apply (int channel, float* normalisedSum, int hop);

    /** The last hop's gain of `channel`'s `band`: 0 below the crossover, 1 above it. */
    float gain (int channel, int band) const noexcept { return channels[static_cast<size_t> (channel)].currentGain[band]; }

private:
    /** Each band's energy in the frame (zero-phase order) into energies, and with intoContent
        each band's power at each sample of the frame, in the window's order, into the channel's
        content rows. */
    void bandPowers (int channel, const float* frame, int fftSize, double* energies, bool intoContent);

    /** Each channel's measure and gains. */
    struct Channel
    {
        double inputEnergy[bands] {};
        double sumEnergy[bands] {};
        double powerEnergy[bands] {};
        double bandLevel[bands] {}; // the owed power per hop, averaged over every hop
        double soundLevel = 0.0; // the louder band's level, held as it falls
        double measured[bands] {}; // samples in each band's average, up to a frame length
        float previousGain[bands] { 1.0f, 1.0f };
        float currentGain[bands] { 1.0f, 1.0f };
        float measuredGain[bands] { 1.0f, 1.0f }; // the shortfall of the frames that carry the sound on
        float measureState[bands][2] {}; // each band's filter over the hops, for addHop
        float applyState[2] {}; // the high-pass over the hops, for apply
    };

    enum SharedRow
    {
        squaredProductRow = 0,
        squaredSynthesisRow,
        sharedRows
    };
    /** A channel's rows, each per band. */
    enum ChannelRow
    {
        owedRow = 0, // the frames' power laid out in the sum
        loneRow = owedRow + bands, // the power laid out by frames that stood alone
        contentRow = loneRow + bands, // the input's squared content in the frame
        rowsPerChannel = contentRow + bands
    };
    float* row (int channel, ChannelRow kind, int band) noexcept { return buffers[sharedRows + channel * rowsPerChannel + kind + band]; }

    int frameLength = 0;
    int hopLength = 0;
    int aloneCountdown = 0;
    float maxGain = 1.0f;
    bool frameAlone = false; // the frame in hand stands alone
    bool measuring = false; // the frame in hand's hop is measured
    hParamEQ::BiquadCoefficients bandFilter[bands]; // low-pass, high-pass
    std::vector<Channel> channels;
    RunningOlaNormaliser squaredWeights;
    CTBuffer<float> buffers; // SharedRow, then each channel's ChannelRow
};
