#include "dsp/stretch/vocoder/edges/V3StartLevel.h"

#include "dsp/kernels/MathConstants.h"

#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace startlevel
{
constexpr int frameLength = 1024;
constexpr int hop = 128;
constexpr int silence = 2048; // input samples before the sound
constexpr int frames = 8192;

/** Runs a sound after silence through V3StartLevel at a stretch of 1, as a vocoder with a
    latency of one frame would hand it over, with the samples [holeFrom, holeTo) of its output
    (counted from the sound's start) 12 dB low. Returns both channels' output, aligned with
    the input. */
std::vector<std::vector<float>> followWithHole (const std::vector<float>& input, int holeFrom, int holeTo)
{
    V3StartLevel level;
    level.init (frameLength);
    std::vector<std::vector<float>> output (2, std::vector<float> (frames + frameLength, 0.0f));
    for (int at = 0; at < frames; at += hop)
    {
        level.pushInput (input.data() + at, hop);
        const int first = at + hop - frameLength; // the input sample the hop stands for
        for (int channel = 0; channel < 2; ++channel)
        {
            float* out = output[static_cast<size_t> (channel)].data() + frameLength + first;
            for (int j = 0; j < hop; ++j)
            {
                const int from = first + j - silence;
                const bool inHole = from >= holeFrom && from < holeTo;
                out[j] = first + j >= 0 ? input[static_cast<size_t> (first + j)] * (inHole ? 0.25f : 1.0f) : 0.0f;
            }
            if (channel == 0)
                level.follow (out, hop, -frameLength, 1.0, true);
            else
                level.apply (out, hop);
        }
    }
    for (auto& channel : output)
        channel.erase (channel.begin(), channel.begin() + frameLength);
    return output;
}

double levelDb (const std::vector<float>& x, const std::vector<float>& reference, int from, int to)
{
    return 20.0 * std::log10 (v3test::rms (x, static_cast<size_t> (from), static_cast<size_t> (to)) / v3test::rms (reference, static_cast<size_t> (from), static_cast<size_t> (to)));
}
} // namespace startlevel

// The output of a sound out of silence follows the input's level over a frame length from the
// start: a hole 12 dB deep is filled, in every channel alike, and the sound after the span and
// before the start is left as it came.
TEST (V3StartLevel, FillsAHoleAfterASoundStartAndNothingElse)
{
    std::vector<float> input (startlevel::frames, 0.0f);
    const auto tone = v3test::sine (startlevel::frames - startlevel::silence, 440.0, 44100.0, 0.3f);
    std::copy (tone.begin(), tone.end(), input.begin() + startlevel::silence);
    const auto output = startlevel::followWithHole (input, 200, 700);

    const int hole = startlevel::silence + 200;
    EXPECT_NEAR (startlevel::levelDb (output[0], input, hole + 100, hole + 400), 0.0, 1.0);
    EXPECT_EQ (output[0], output[1]);
    const int past = startlevel::silence + startlevel::frameLength;
    for (int i = past; i < startlevel::frames - startlevel::frameLength; ++i)
        ASSERT_NEAR (output[0][static_cast<size_t> (i)], input[static_cast<size_t> (i)], 1.0e-5f) << "sample " << i;
}

// A sound that starts out of less than the lead silence is no start: a hole in it stays.
TEST (V3StartLevel, LeavesSoundAfterAShortGapAlone)
{
    std::vector<float> input (startlevel::frames, 0.0f);
    const auto tone = v3test::sine (startlevel::frames, 440.0, 44100.0, 0.3f);
    std::copy (tone.begin(), tone.end(), input.begin());
    // The stream's own start lies far before; the gap is shorter than leadSilence.
    std::fill (input.begin() + startlevel::silence - V3StartLevel::leadSilence / 2, input.begin() + startlevel::silence, 0.0f);
    const auto output = startlevel::followWithHole (input, 200, 700);
    const int hole = startlevel::silence + 200;
    EXPECT_NEAR (startlevel::levelDb (output[0], input, hole + 100, hole + 400), -12.04, 0.1);
}

namespace startlevel
{
constexpr int squeeze = 2; // input samples per output sample
constexpr int outputStart = silence / squeeze;

/** A hit the frames keep at the input's pace (V3StartLevel::keepAtPace): its loudest sample in the
    input and in the output, and its span around that sample. None while loudest is negative. */
struct KeptHit
{
    int loudest = -1;
    int loudestOut = 0;
    int lead = 0;
    int length = 0;
};

/** Hands `intended` (output samples, the one at o standing for input sample o x step) to a
    V3StartLevel for frames of `length` in hops, the input pushed a frame ahead of them as a
    vocoder's latency keeps it, and returns what it makes of them. A hit at input sample hitAt
    (when not negative) is marked once the input holds it, and so is a kept hit. */
std::vector<float> followAtStep (const std::vector<float>& input, std::vector<float> intended, double step, int length, int hitAt = -1,
                                 KeptHit kept = {})
{
    V3StartLevel level;
    level.init (length);
    int pushed = 0;
    for (int at = 0; at + hop <= static_cast<int> (intended.size()); at += hop)
    {
        const int needed = std::min (static_cast<int> (input.size()), static_cast<int> ((at + hop) * step) + length);
        level.pushInput (input.data() + pushed, needed - pushed);
        if (hitAt >= pushed && hitAt < needed)
            level.markHit (hitAt - needed);
        if (kept.loudest >= pushed && kept.loudest < needed)
            level.keepAtPace (kept.loudest - needed, kept.loudestOut - at, kept.lead, kept.length);
        pushed = needed;
        level.follow (intended.data() + at, hop, at * step - pushed, step, true);
    }
    return intended;
}

/** followAtStep compressed by squeeze. */
std::vector<float> followCompressed (const std::vector<float>& input, std::vector<float> intended, int hitAt = -1)
{
    return followAtStep (input, std::move (intended), squeeze, frameLength, hitAt);
}

/** Silence, then a 1 kHz tone at `opening` for two frame lengths and 12 dB louder from then on. */
std::vector<float> steppedTone (float opening)
{
    std::vector<float> input (frames, 0.0f);
    for (int i = silence; i < frames; ++i)
        input[static_cast<size_t> (i)] = (i < silence + 2 * frameLength ? opening : 4.0f * opening)
                                         * static_cast<float> (std::sin (twoPi<double> * 1000.0 * (i - silence) / 44100.0));
    return input;
}

/** The input compressed as a varispeed plays it. */
std::vector<float> varispeed (const std::vector<float>& input)
{
    std::vector<float> output (input.size() / squeeze);
    for (size_t o = 0; o < output.size(); ++o)
        output[o] = input[o * squeeze];
    return output;
}
} // namespace startlevel

// Compressed, a start's opening keeps what an ideal output may play there, loses only what no
// input around it holds and gets back what it lacks against both ideals. The varispeed is left as
// it is; so is a hit kept at the input's pace (its opening played unstretched, louder over the
// output's window than the input there at the stretch). An opening 6 dB louder than the input
// anywhere from its pace to the stretch (the louder tone that follows brought forward) is taken
// down to within the headroom of it; a hole 12 dB deep, softer than the input both at the
// stretch and at the pace, is filled up to within the headroom under it.
TEST (V3StartLevel, CompressedKeepsWhatAnIdealPlaysAndFillsWhatBothLack)
{
    using namespace startlevel;
    const auto tone = steppedTone (0.1f);
    const auto plain = varispeed (tone);
    const auto region = [] (int from, int to) { return std::pair { outputStart + from, outputStart + to }; };
    const auto [from, to] = region (150, 350);
    EXPECT_NEAR (levelDb (followCompressed (tone, plain), plain, from, to), 0.0, 0.3);

    auto smeared = plain, holed = plain;
    for (int o = outputStart; o < outputStart + 600; ++o)
    {
        smeared[static_cast<size_t> (o)] *= 2.0f;
        holed[static_cast<size_t> (o)] *= 0.25f;
    }
    const double smearedDb = levelDb (followCompressed (tone, smeared), plain, from, to);
    EXPECT_GT (smearedDb, 0.0);
    EXPECT_LT (smearedDb, 10.0 * std::log10 (V3StartLevel::compressedHeadroom) + 0.3);
    const double filledDb = levelDb (followCompressed (tone, holed), plain, from, to);
    EXPECT_GT (filledDb, -10.0 * std::log10 (V3StartLevel::compressedHeadroom) - 0.3);
    EXPECT_LT (filledDb, 0.3);

    // A hit falling 0.5 dB/ms (over 5 ms per output window at the stretch, 2.5 at the pace).
    std::vector<float> hit (frames, 0.0f);
    for (int i = silence; i < frames; ++i)
        hit[static_cast<size_t> (i)] = static_cast<float> (std::pow (10.0, -0.5 * (i - silence) / 44.1 / 20.0) * std::sin (twoPi<double> * 1000.0 * (i - silence) / 44100.0));
    auto kept = varispeed (hit);
    for (int k = 0; k < 400; ++k)
        kept[static_cast<size_t> (outputStart + k)] = hit[static_cast<size_t> (silence + k)];
    const auto [keptFrom, keptTo] = region (0, 300);
    EXPECT_NEAR (levelDb (followCompressed (hit, kept), kept, keptFrom, keptTo), 0.0, 0.3);
}

// After a hit the vocoder finds, as after a start, a compressed output softer than the input both
// at the stretch and at the pace is lifted to within the headroom of it; louder is left as it is
// (the sound before the hit may ring on in it).
TEST (V3StartLevel, CompressedLiftsAfterAHitWhatBothReadingsHold)
{
    using namespace startlevel;
    const auto tone = steppedTone (0.1f);
    const auto plain = varispeed (tone);
    constexpr int hitAt = silence + 3 * frameLength; // in the louder, steady part of the tone
    constexpr int hitOutput = hitAt / squeeze;
    const auto scaledAfterHit = [&] (float gain) {
        auto scaled = plain;
        for (int o = hitOutput; o < hitOutput + 600; ++o)
            scaled[static_cast<size_t> (o)] *= gain;
        return scaled;
    };
    const int from = hitOutput + 150, to = hitOutput + 350;

    const double filledDb = levelDb (followCompressed (tone, scaledAfterHit (0.25f), hitAt), plain, from, to);
    EXPECT_GT (filledDb, -10.0 * std::log10 (V3StartLevel::compressedHeadroom) - 0.3);
    EXPECT_LT (filledDb, 0.3);
    EXPECT_NEAR (levelDb (followCompressed (tone, scaledAfterHit (0.25f)), plain, from, to), -12.04, 0.1);

    const auto louder = scaledAfterHit (2.0f);
    EXPECT_NEAR (levelDb (followCompressed (tone, louder, hitAt), louder, from, to), 0.0, 0.1);
}

// Stretched, a hit mid-stream leaves the output as it came: only a start out of silence is
// brought to the input's level.
TEST (V3StartLevel, StretchedLeavesWhatFollowsAHitAlone)
{
    std::vector<float> input (startlevel::frames, 0.0f);
    const auto tone = v3test::sine (startlevel::frames, 440.0, 44100.0, 0.3f);
    std::copy (tone.begin(), tone.end(), input.begin());
    V3StartLevel level;
    level.init (startlevel::frameLength);
    std::vector<float> output (startlevel::frames, 0.0f);
    constexpr int hitAt = startlevel::silence;
    for (int at = 0; at + startlevel::hop <= startlevel::frames; at += startlevel::hop)
    {
        level.pushInput (input.data() + at, startlevel::hop);
        if (hitAt >= at && hitAt < at + startlevel::hop)
            level.markHit (hitAt - at - startlevel::hop);
        float* out = output.data() + at;
        for (int j = 0; j < startlevel::hop; ++j)
            out[j] = input[static_cast<size_t> (at + j)] * (at + j >= hitAt && at + j < hitAt + 600 ? 0.25f : 1.0f);
        level.follow (out, startlevel::hop, -startlevel::hop, 1.0, true);
    }
    EXPECT_NEAR (startlevel::levelDb (output, input, hitAt + 150, hitAt + 350), -12.04, 0.1);
}

namespace startlevel
{
/** Hands `intended` (output samples, the one at o standing for input sample o) to V3StartLevel in
    hops a frame behind the input, as followWithHole does, and returns what it makes of them. */
std::vector<float> followAtPace (const std::vector<float>& input, std::vector<float> intended)
{
    V3StartLevel level;
    level.init (frameLength);
    for (int at = 0; at + hop <= frames; at += hop)
    {
        level.pushInput (input.data() + at, hop);
        const int first = at + hop - frameLength;
        if (first >= 0)
            level.follow (intended.data() + first, hop, -frameLength, 1.0, true);
    }
    return intended;
}
} // namespace startlevel

// Away from a start, output louder than anything the input holds within the cap's reach of where
// the stretch puts it is the frames' smear (a tone carried on into a faint floor after its end):
// it is held to the floor. Within that reach it is left as it came, as is the tone itself.
TEST (V3StartLevel, HoldsWhatLiesBeyondTheReachToTheInputThere)
{
    using namespace startlevel;
    constexpr int toneEnd = silence + 3 * frameLength, smearEnd = toneEnd + frameLength;
    constexpr int reach = frameLength / V3StartLevel::capReachShare;
    std::vector<float> input (frames), smeared (frames);
    // A floor some 30 dB under the tone: a deeper smear is taken down by lowestCapGain only.
    const auto floor = v3test::whiteNoise (frames, 3, 0.01f);
    for (int i = 0; i < frames; ++i)
    {
        const auto tone = static_cast<float> (0.3 * std::sin (twoPi<double> * 440.0 * i / 44100.0));
        input[static_cast<size_t> (i)] = i < toneEnd ? tone : floor[static_cast<size_t> (i)];
        smeared[static_cast<size_t> (i)] = i < smearEnd ? tone : floor[static_cast<size_t> (i)];
    }
    const auto output = followAtPace (input, smeared);

    // The tone, and its smear within the reach less the output's window, are left as they came.
    for (int i = silence + frameLength; i < toneEnd + reach - V3StartLevel::window; ++i)
        ASSERT_EQ (output[static_cast<size_t> (i)], smeared[static_cast<size_t> (i)]) << "sample " << i;
    // Past the reach and a window, the smear lies within the headroom over the floor.
    const int from = toneEnd + reach + V3StartLevel::window, to = smearEnd;
    EXPECT_LT (levelDb (output, input, from, to), 10.0 * std::log10 (V3StartLevel::compressedHeadroom) + 0.5);
    EXPECT_GT (levelDb (smeared, input, from, to), 25.0);
}

namespace startlevel
{
constexpr int stretch = 4;
constexpr int longFrame = 4096; // the span of a start: a frame length of output
} // namespace startlevel

// Stretched by 4, the frames leave a start's opening with a hole a hop or two wide. Read over four
// times the input's window of output, the gain averaged the hole with the full output before it,
// and a hole 12 dB deep stayed 5.5 dB low; read over twice the input's window, it is filled to
// within 2 dB.
TEST (V3StartLevel, StretchedFarFillsANarrowHoleAtAStart)
{
    using namespace startlevel;
    constexpr int soundOut = silence * stretch, holeFrom = soundOut + longFrame / 8, holeTo = holeFrom + 3 * V3StartLevel::window;
    std::vector<float> input (frames * 2, 0.0f), full (input.size() * stretch, 0.0f);
    for (size_t i = silence; i < input.size(); ++i)
        input[i] = static_cast<float> (0.3 * std::sin (twoPi<double> * 440.0 * static_cast<double> (i) / 44100.0));
    auto intended = full;
    for (int o = soundOut; o < static_cast<int> (full.size()); ++o)
    {
        full[static_cast<size_t> (o)] = static_cast<float> (0.3 * std::sin (twoPi<double> * 440.0 * o / stretch / 44100.0));
        intended[static_cast<size_t> (o)] = full[static_cast<size_t> (o)] * (o >= holeFrom && o < holeTo ? 0.25f : 1.0f);
    }
    const auto output = followAtStep (input, intended, 1.0 / stretch, longFrame);
    const int quarter = (holeTo - holeFrom) / 4;
    EXPECT_NEAR (levelDb (output, full, holeFrom + quarter, holeTo - quarter), 0.0, 2.0);
}

// Stretched by 4, the frames keep a hit at the input's pace: its opening and a little past its
// loudest sample as the input plays them, the loudest where the stretch puts it, and the rest
// stretched. Over that span the output stands for other input than where the stretch puts it (the
// kept opening rises four times as steeply), and held to the stretch's reading the span was
// lifted by 2.3 dB. Read at the input's pace over the span, it is left as it came.
TEST (V3StartLevel, StretchedLeavesAHitKeptAtTheInputsPace)
{
    using namespace startlevel;
    constexpr int rise = 200, loudest = silence + rise, kept = 96, loudestOut = loudest * stretch;
    // A rise over `rise` samples, then a decay.
    const auto envelope = [] (double i) {
        if (i < 0.0)
            return 0.0;
        return i < rise ? i / rise : std::exp (-(i - rise) / 600.0);
    };
    const auto tone = [] (double level, int i) { return static_cast<float> (0.5 * level * std::sin (twoPi<double> * 1000.0 * i / 44100.0)); };
    std::vector<float> input (frames * 2, 0.0f), intended (input.size() * stretch, 0.0f);
    for (int i = silence; i < static_cast<int> (input.size()); ++i)
        input[static_cast<size_t> (i)] = tone (envelope (i - silence), i);
    for (int o = silence * stretch; o < static_cast<int> (intended.size()); ++o)
    {
        const bool atPace = o >= loudestOut - rise && o < loudestOut + kept;
        const double at = atPace ? loudest + (o - loudestOut) : static_cast<double> (o) / stretch;
        intended[static_cast<size_t> (o)] = tone (envelope (at - silence), o);
    }
    const auto output = followAtStep (input, intended, 1.0 / stretch, longFrame, -1, { loudest, loudestOut, rise, kept });
    EXPECT_NEAR (levelDb (output, intended, loudestOut - rise, loudestOut + kept), 0.0, 0.5);
}
