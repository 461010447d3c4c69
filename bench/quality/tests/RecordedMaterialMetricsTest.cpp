// The measurements of the recorded-material run, each against a signal whose answer is known.

#include "bench/quality/metrics/EnergyRatios.h"
#include "bench/quality/real/EnvelopePower.h"
#include "bench/quality/real/KinkCounter.h"
#include "bench/quality/real/NotePitch.h"
#include "bench/quality/real/OnsetTally.h"
#include "bench/quality/real/RecordedOnsetDetector.h"
#include "bench/quality/real/StartLevel.h"
#include "dsp/kernels/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace vendril::quality
{
namespace
{
constexpr double metricsRate = 44100.0;

/** A tone of `harmonics` partials falling as 1/k, `seconds` long, from `start` seconds on. */
std::vector<double> harmonicNote (double hz, double seconds, int harmonics, double start = 0.0, double total = 0.0)
{
    std::vector<double> samples (static_cast<size_t> (std::lround (std::max (total, start + seconds) * metricsRate)), 0.0);
    const auto first = static_cast<size_t> (std::lround (start * metricsRate));
    for (size_t n = first; n < first + static_cast<size_t> (std::lround (seconds * metricsRate)) && n < samples.size(); ++n)
        for (int k = 1; k <= harmonics; ++k)
            samples[n] += 0.5 / k * std::sin (twoPi<double> * k * hz * static_cast<double> (n - first) / metricsRate + 0.3 * k);
    return samples;
}

/** Sharp clicks of 1.4 ms decay at `hitSeconds`, in a signal `total` seconds long. */
std::vector<double> clickTrain (const std::vector<double>& hitSeconds, double total)
{
    std::vector<double> clicks (static_cast<size_t> (std::lround (total * metricsRate)), 0.0);
    for (const double at : hitSeconds)
        for (size_t n = 0; n < 400; ++n)
            clicks[static_cast<size_t> (std::lround (at * metricsRate)) + n] += std::exp (-static_cast<double> (n) / 60.0) * (n % 2 == 0 ? 1.0 : -1.0);
    return clicks;
}

struct PitchCase
{
    const char* name;
    double nominalHz;
    double offsetCents;
    double seconds;
};

class NotePitchAccuracy : public ::testing::TestWithParam<PitchCase>
{
};

// From the low E of a bass to a high lead note, off by fractions of a cent to tens of cents, and as
// short as the stretched notes get: the measured offset is the one built in, to a fifth of a cent
// (the interference of a 41 Hz note's close harmonics within 0.15 s is the largest error).
TEST_P (NotePitchAccuracy, ReadsTheBuiltInOffset)
{
    const auto& c = GetParam();
    const auto note = harmonicNote (c.nominalHz * std::exp2 (c.offsetCents / 1200.0), c.seconds, 5);
    const double cents = NotePitch (metricsRate).centsFrom (note, 0, static_cast<long> (note.size()), c.nominalHz);
    EXPECT_NEAR (cents, c.offsetCents, 0.2);
}

INSTANTIATE_TEST_SUITE_P (Notes, NotePitchAccuracy,
                          ::testing::Values (PitchCase { "bassE", 41.2, 2.5, 0.6 }, PitchCase { "bassShort", 82.4, -11.0, 0.25 },
                                             PitchCase { "keys", 261.6, 0.3, 0.12 }, PitchCase { "lead", 1046.5, 40.0, 0.1 },
                                             PitchCase { "leadFlat", 523.3, -65.0, 0.2 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (NotePitchLimits, RefusesNotesTooShortAndOutsideTheSignal)
{
    const auto note = harmonicNote (220.0, 0.05, 3);
    EXPECT_TRUE (std::isnan (NotePitch (metricsRate).centsFrom (note, 0, static_cast<long> (note.size()), 220.0)));
    // 0.1 s leaves 0.06 s measured: 3.9 periods of a low C are too few, 6.6 of an A above are not.
    const auto lowNote = harmonicNote (65.4, 0.1, 5);
    EXPECT_TRUE (std::isnan (NotePitch (metricsRate).centsFrom (lowNote, 0, static_cast<long> (lowNote.size()), 65.4)));
    const auto higherNote = harmonicNote (110.0, 0.1, 5);
    EXPECT_NEAR (NotePitch (metricsRate).centsFrom (higherNote, 0, static_cast<long> (higherNote.size()), 110.0), 0.0, 0.2);
    const auto longNote = harmonicNote (220.0, 0.5, 3);
    EXPECT_TRUE (std::isnan (NotePitch (metricsRate).centsFrom (longNote, -10, 1000, 220.0)));
}

// A low sine has no kink however loud; one bend of its slope at a known sample is one kink, and a
// second bend 20 ms later is a second one.
TEST (KinkCounting, CountsBendsOfTheSlopeAndNothingElse)
{
    const KinkCounter counter (metricsRate);
    for (const double hz : { 45.0, 60.0, 110.0 })
    {
        SCOPED_TRACE (hz);
        auto samples = harmonicNote (hz, 0.5, 1);
        EXPECT_EQ (counter.count (samples), 0);

        // A rise that flattens: the slope jumps up at one sample and back two samples later.
        const size_t at = 10000;
        for (size_t n = at; n < samples.size(); ++n)
            samples[n] += 0.05 * static_cast<double> (std::min<size_t> (n - at, 2));
        EXPECT_EQ (counter.count (samples), 1);

        const size_t later = at + 882;
        for (size_t n = later; n < samples.size(); ++n)
            samples[n] -= 0.05 * static_cast<double> (std::min<size_t> (n - later, 2));
        EXPECT_EQ (counter.count (samples), 2);
    }
}

// A loop reaches the engines followed by silence: a tone cut off at its end has a step there, one
// kink, that the plain count cannot see; a tone that fades out to rest has none either way.
TEST (KinkCounting, CountsTheCutAtTheEndOfALoop)
{
    const KinkCounter counter (metricsRate);
    auto tone = harmonicNote (110.0, 0.5, 1);
    EXPECT_EQ (counter.count (tone), 0);
    EXPECT_EQ (counter.countFollowedBySilence (tone), 1);

    const auto fade = static_cast<size_t> (0.05 * metricsRate);
    for (size_t n = 0; n < fade; ++n)
        tone[tone.size() - 1 - n] *= 0.5 - 0.5 * std::cos (pi<double> * static_cast<double> (n) / static_cast<double> (fade));
    EXPECT_EQ (counter.countFollowedBySilence (tone), 0);
}

/** A buzz of 150 Hz: every period starts with a jump and decays, one kink per period. Each of the
    `periods` periods is played `repeats` times in a row, as an ideal stretch by `repeats` would,
    after 100 silent samples and followed by silence to `total` seconds. */
std::vector<double> buzz (int periods, int repeats, double total)
{
    constexpr size_t period = 294;
    std::vector<double> samples (static_cast<size_t> (std::lround (total * metricsRate)), 0.0);
    for (size_t n = 0; n < static_cast<size_t> (periods * repeats) * period; ++n)
        samples[100 + n] = 0.8 * std::exp (-static_cast<double> (n % period) / 20.0);
    return samples;
}

// A faithful stretch of pitched pulses plays each period as often as the stretch asks, each as
// sharp as the input's: twice the kinks at a factor of 2, against an input of 30, but none added.
// A step where the input runs quiet, or one much sharper than the pulses it lies among, is added.
TEST (KinkCounting, CountsWhatTheStretchAddsNotWhatItRepeats)
{
    const KinkCounter counter (metricsRate);
    const auto input = buzz (30, 1, 0.5);
    auto output = buzz (30, 2, 1.0);
    ASSERT_EQ (counter.countFollowedBySilence (input), 30);
    EXPECT_EQ (counter.count (output), 60);
    EXPECT_EQ (counter.countAdded (output, input, 2.0, 1.0), 0);

    // In the silence after the buzz: 0.6 s in the output, where the input is quiet from 0.2 s on.
    const auto quiet = static_cast<size_t> (0.6 * metricsRate);
    for (size_t n = quiet; n < output.size(); ++n)
        output[n] += 0.05;
    EXPECT_EQ (counter.countAdded (output, input, 2.0, 1.0), 1);

    // Among the pulses, a step three times as sharp as their jumps.
    const auto among = static_cast<size_t> (0.1 * metricsRate) + 147;
    for (size_t n = among; n < output.size(); ++n)
        output[n] += 2.4;
    EXPECT_EQ (counter.countAdded (output, input, 2.0, 1.0), 2);
}

// A loop cut off far from zero ends in a step as the engines receive it: an output that carries
// the step to the end of its stretched loop adds nothing; the same step a quarter of the loop
// earlier, far from any step of the input, is added.
TEST (KinkCounting, FindsTheInputsEndStepWhereTheStretchPutsIt)
{
    const KinkCounter counter (metricsRate);
    const auto input = harmonicNote (110.0, 0.5, 1, 0.0, 0.5);
    const auto output = harmonicNote (110.0, 0.75, 1, 0.0, 1.0);
    EXPECT_EQ (counter.count (output), 1);
    EXPECT_EQ (counter.countAdded (output, input, 1.5, 1.0), 0);
    EXPECT_EQ (counter.countAdded (output, input, 2.0, 1.0), 1);
}

// Compressed by 0.5, each hit of the input (two bends, the second 12 ms into it) comes out where
// the stretch puts it, its second bend at the input's distance after it as an engine that keeps
// the hit's transient plays it: the stretch's place alone lies 12 ms from that bend, and only the
// hits show where it belongs. A second bend 70 ms into the hit is past a hit's length, and the
// stretch's place is the only one.
TEST (KinkCounting, FindsABendInsideAHitAtTheInputsPace)
{
    const KinkCounter counter (metricsRate);
    const std::vector<double> hitSeconds { 0.2, 0.6 };
    const auto bend = [] (std::vector<double>& samples, double seconds) {
        for (auto n = static_cast<size_t> (std::lround (seconds * metricsRate)), at = n; n < samples.size(); ++n)
            samples[n] += 0.05 * static_cast<double> (std::min<size_t> (n - at, 2));
    };
    for (const double into : { 0.012, 0.07 })
    {
        SCOPED_TRACE (into);
        auto input = harmonicNote (110.0, 1.0, 1);
        auto output = harmonicNote (110.0, 0.5, 1);
        for (const double hit : hitSeconds)
        {
            bend (input, hit);
            bend (input, hit + into);
            bend (output, 0.5 * hit);
            bend (output, 0.5 * hit + into);
        }
        ASSERT_EQ (counter.count (output), 4);
        EXPECT_EQ (counter.countAdded (output, input, 0.5, 1.0), 2);
        EXPECT_EQ (counter.countAdded (output, input, 0.5, 1.0, hitSeconds), into < KinkCounter::hitPaceSeconds ? 0 : 2);
    }
}

// 20 ms of a 40 Hz tone, wherever the window starts in its period, reads the tone's mean power to
// 0.2 dB; a plain mean of x^2 over the same windows spreads over more than 1 dB.
TEST (EnvelopeLevel, ReadsALowToneAtEveryPhase)
{
    const double amplitude = 0.5, hz = 40.0;
    std::vector<double> samples (static_cast<size_t> (metricsRate));
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = amplitude * std::sin (twoPi<double> * hz * static_cast<double> (n) / metricsRate);
    const EnvelopePower envelope (metricsRate);
    const long window = std::lround (0.02 * metricsRate);
    const double truth = amplitude * amplitude / 2.0;
    double plainLowest = 1e9, plainHighest = 0.0;
    for (long start = 20000; start < 20000 + 1103; start += 137)
    {
        SCOPED_TRACE (start);
        EXPECT_NEAR (10.0 * std::log10 (envelope.mean (samples, start, window) / truth), 0.0, 0.2);
        double plain = 0.0;
        for (long n = start; n < start + window; ++n)
            plain += samples[static_cast<size_t> (n)] * samples[static_cast<size_t> (n)];
        plainLowest = std::min (plainLowest, plain / window);
        plainHighest = std::max (plainHighest, plain / window);
    }
    EXPECT_GT (10.0 * std::log10 (plainHighest / plainLowest), 1.0);

    // The last 20 ms, where the signal ends, read the same.
    const auto size = static_cast<long> (samples.size());
    EXPECT_NEAR (10.0 * std::log10 (envelope.mean (samples, size - window, window) / truth), 0.0, 0.2);
    // Past the end is silence.
    EXPECT_EQ (envelope.mean (samples, size + 10, window), 0.0);
}

// A band reads the tones inside it alone: an offset under a low tone and a high tone over it are
// left out, at the signal's end as in its middle.
TEST (EnvelopeLevel, ReadsOnlyTheBandAsked)
{
    const double offset = 0.1, low = 0.2, high = 0.05;
    std::vector<double> samples (static_cast<size_t> (metricsRate));
    for (size_t n = 0; n < samples.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        samples[n] = offset + low * std::sin (twoPi<double> * 110.0 * t) + high * std::sin (twoPi<double> * 15000.0 * t);
    }
    const EnvelopePower envelope (metricsRate);
    const long window = std::lround (0.02 * metricsRate);
    const auto size = static_cast<long> (samples.size());
    const auto readDb = [&] (long from, FrequencyBand band, double truth) {
        return 10.0 * std::log10 (envelope.mean (samples, from, window, band) / truth);
    };
    for (const long from : { 20000L, size - window })
    {
        SCOPED_TRACE (from);
        EXPECT_NEAR (readDb (from, { 20.0, 10000.0 }, low * low / 2.0), 0.0, 0.2);
        EXPECT_NEAR (readDb (from, { 10000.0, metricsRate / 2.0 }, high * high / 2.0), 0.0, 0.2);
        EXPECT_NEAR (readDb (from, { 20.0, metricsRate / 2.0 }, (low * low + high * high) / 2.0), 0.0, 0.2);
    }
}

// An ideal stretch of a decaying tone, its end 50-66 dB under its start, reads its last 20 ms as the
// input's last 20 ms / stretch over the bands the run uses: at the end of a tail the margin's louder
// sound must not leak into the window. A tone starting 110 ms before the input's end, falling 0.1,
// 0.3 or 0.6 dB/ms, stretched by s (its fall s times slower) and shifted by p.
TEST (EnvelopeLevel, ReadsTheEndOfADecayAsItsIdealStretch)
{
    const auto decay = [] (double seconds, double before, double hz, double dbPerSecond) {
        std::vector<double> samples (static_cast<size_t> (std::lround (seconds * metricsRate)), 0.0);
        const auto start = samples.size() - static_cast<size_t> (std::lround (before * metricsRate));
        for (size_t n = start; n < samples.size(); ++n)
        {
            const double t = static_cast<double> (n - start) / metricsRate;
            samples[n] = std::pow (10.0, -dbPerSecond * t / 20.0) * std::sin (twoPi<double> * hz * t);
        }
        return samples;
    };
    const EnvelopePower envelope (metricsRate);
    const double fifth = std::exp2 (7.0 / 12.0), nyquist = metricsRate / 2.0;
    for (const auto& [stretch, pitch] : { std::pair { 0.5, 1.0 }, { 2.0, 1.0 }, { 1.0, 1.0 / fifth }, { 1.0, fifth }, { 2.0, 1.0 / fifth }, { 0.5, fifth } })
        for (const double hz : { 90.0, 150.0, 400.0 })
            for (const double dbPerMs : { 0.1, 0.3, 0.6 })
            {
                SCOPED_TRACE (testing::Message() << "x" << stretch << " pitch " << pitch << ", " << hz << " Hz falling " << dbPerMs << " dB/ms");
                const auto input = decay (1.0, 0.11, hz, dbPerMs * 1000.0);
                const auto output = decay (stretch, 0.11 * stretch, hz * pitch, dbPerMs * 1000.0 / stretch);
                const FrequencyBand inputBand { 20.0 * std::max (1.0, 1.0 / pitch), nyquist * std::min (1.0, 1.0 / pitch) };
                const FrequencyBand outputBand { inputBand.lowHz * pitch, inputBand.highHz * pitch };
                const double inputEnd = envelope.meanOfEnd (input, std::lround (0.02 / stretch * metricsRate), inputBand, 1.0 / stretch);
                const double outputEnd = envelope.meanOfEnd (output, std::lround (0.02 * metricsRate), outputBand, stretch);
                EXPECT_NEAR (10.0 * std::log10 (outputEnd / inputEnd), 0.0, 0.5);
            }
}

/** `silence` seconds of silence, then a 700 Hz tone x pitch whose level falls 0.5 dB/ms (a hit's
    decay, 10 dB over 20 ms) along the input time each output time since its start plays, `seconds`
    long in all. */
std::vector<double> decayingHit (double seconds, double silence, double pitch, const std::function<double (double)>& inputTime)
{
    std::vector<double> samples (static_cast<size_t> (std::lround (seconds * metricsRate)), 0.0);
    for (auto n = static_cast<size_t> (std::lround (silence * metricsRate)); n < samples.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate - silence;
        samples[n] = std::pow (10.0, -0.5 * 1000.0 * inputTime (t) / 20.0) * std::sin (twoPi<double> * 700.0 * pitch * t);
    }
    return samples;
}

struct StartCase
{
    const char* name;
    double stretch, pitch;
};

class StartLevelReading : public ::testing::TestWithParam<StartCase>
{
};

// Two ideal outputs of a decaying hit: the varispeed, and an engine that keeps the hit's opening at
// the input's pace (the first 20 ms of output play the input's first 20 ms x pitch unstretched, the
// rest at the stretch). The kept opening reads over 1 dB off the input's first 20 ms / stretch,
// louder when compressed and softer when stretched, which that reading alone took for a fault;
// both now read within 0.3 dB. Faults still read: either output's first 20 ms 2 dB louder or softer, or faded in over
// them.
TEST_P (StartLevelReading, TakesTheVarispeedAndAKeptHitAndNothingElse)
{
    const auto& c = GetParam();
    const double edge = 0.02, nyquist = metricsRate / 2.0;
    const FrequencyBand inputBand { 20.0 * std::max (1.0, 1.0 / c.pitch), nyquist * std::min (1.0, 1.0 / c.pitch) };
    const FrequencyBand outputBand { inputBand.lowHz * c.pitch, inputBand.highHz * c.pitch };
    const auto input = decayingHit (0.3, 0.03, 1.0, [] (double t) { return t; });
    const long inputStart = std::lround (0.03 * metricsRate), outputStart = std::lround (0.03 * c.stretch * metricsRate);
    const double outputSeconds = 0.3 * std::max (1.0, c.stretch);
    const auto varispeed = decayingHit (outputSeconds, 0.03 * c.stretch, c.pitch, [&] (double t) { return t / c.stretch; });
    const auto kept = decayingHit (outputSeconds, 0.03 * c.stretch, c.pitch, [&] (double t) { return t < edge ? t * c.pitch : edge * c.pitch + (t - edge) / c.stretch; });

    const StartLevel startLevel (metricsRate, edge);
    const EnvelopePower envelope (metricsRate);
    const long window = std::lround (edge * metricsRate);
    const double varispeedRead = envelope.mean (input, inputStart, std::lround (edge / c.stretch * metricsRate), inputBand);
    EXPECT_GT (std::abs (10.0 * std::log10 (envelope.mean (kept, outputStart, window, outputBand) / varispeedRead)), 1.0);

    const auto fadedIn = [&] (std::vector<double> output) {
        for (long n = 0; n < window; ++n)
            output[static_cast<size_t> (outputStart + n)] *= 0.5 - 0.5 * std::cos (pi<double> * static_cast<double> (n) / static_cast<double> (window));
        return output;
    };
    const auto scaled = [&] (std::vector<double> output, double db) {
        for (long n = 0; n < window; ++n)
            output[static_cast<size_t> (outputStart + n)] *= std::pow (10.0, db / 20.0);
        return output;
    };
    const auto errorDb = [&] (const std::vector<double>& output) {
        return startLevel.errorDb (output, outputStart, input, inputStart, c.stretch, c.pitch, inputBand, outputBand);
    };
    for (const auto* ideal : { &varispeed, &kept })
    {
        SCOPED_TRACE (ideal == &kept ? "kept" : "varispeed");
        EXPECT_NEAR (errorDb (*ideal), 0.0, 0.3);
        EXPECT_LT (errorDb (fadedIn (*ideal)), -1.0);
    }
    // The varispeed is the softer ideal when compressed, the kept hit when stretched: each read
    // past the span from its own side.
    const bool compressed = c.stretch * c.pitch < 1.0;
    EXPECT_LT (errorDb (scaled (compressed ? varispeed : kept, -2.0)), -1.5);
    EXPECT_GT (errorDb (scaled (compressed ? kept : varispeed, 2.0)), 1.5);
}

INSTANTIATE_TEST_SUITE_P (Settings, StartLevelReading,
                          ::testing::Values (StartCase { "halved", 0.5, 1.0 }, StartCase { "halvedFifthUp", 0.5, std::exp2 (7.0 / 12.0) },
                                             StartCase { "fifthDown", 1.0, std::exp2 (-7.0 / 12.0) },
                                             StartCase { "threeQuartersThirdDown", 0.75, std::exp2 (-3.0 / 12.0) }, StartCase { "doubled", 2.0, 1.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A held low bass note is one onset, not one per period; clicks are found where they are, the
// first at the signal's first sample, two 40 ms apart both.
TEST (RecordedOnsets, OneOnsetPerNoteAndClicksWhereTheyAre)
{
    const RecordedOnsetDetector detector (metricsRate);
    // A 41 Hz pulse: thirty equal partials in phase, its power in a millisecond of each period,
    // as a finger bass's waveform peaks.
    std::vector<double> bass (static_cast<size_t> (1.5 * metricsRate), 0.0);
    for (size_t n = static_cast<size_t> (0.2 * metricsRate); n < static_cast<size_t> (1.2 * metricsRate); ++n)
        for (int k = 1; k <= 30; ++k)
            bass[n] += std::cos (twoPi<double> * k * 41.2 * (static_cast<double> (n) / metricsRate - 0.2)) / 30.0;
    const auto bassOnsets = detector.detect (bass);
    ASSERT_EQ (bassOnsets.size(), 1u);
    EXPECT_NEAR (bassOnsets[0], 0.2, 0.001);

    const std::vector<double> clickSeconds { 0.0, 0.1234, 0.5, 0.54, 0.9 };
    const auto found = detector.detect (clickTrain (clickSeconds, 1.0));
    ASSERT_EQ (found.size(), clickSeconds.size());
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR (found[i], clickSeconds[i], 0.0005) << i;
}
/** A faint 200 Hz tone with a hit at 0.3 s: a graze, 5 ms of a 3 kHz tone `grazeDb` from its
    nominal level, then the blow, a 1.5 kHz ring 17 dB louder decaying over 10 ms. The rise
    between the two dips just under the detector's threshold at the nominal level. */
std::vector<double> grazedHit (double grazeDb)
{
    std::vector<double> samples (static_cast<size_t> (metricsRate), 0.0);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = 0.003 * std::sin (twoPi<double> * 200.0 * static_cast<double> (n) / metricsRate);
    const auto graze = static_cast<size_t> (0.3 * metricsRate), blow = graze + static_cast<size_t> (0.005 * metricsRate);
    const double grazeLevel = 0.05 * std::pow (10.0, grazeDb / 20.0);
    for (size_t n = graze; n < blow; ++n)
        samples[n] += grazeLevel * std::sin (twoPi<double> * 3000.0 * static_cast<double> (n - graze) / metricsRate);
    for (size_t n = 0; n < 2000; ++n)
        samples[blow + n] += 0.35 * std::exp (-static_cast<double> (n) / 400.0) * std::sin (twoPi<double> * 1500.0 * static_cast<double> (n) / metricsRate + 0.5);
    return samples;
}

// A hit read at its graze stays read there while the graze's level moves by a dB either way, as
// an output within the level goals may move it; without its graze it reads at the blow, 5 ms on.
TEST (RecordedOnsets, ReadsAGrazedHitAtItsGrazeWhileItsLevelMoves)
{
    const RecordedOnsetDetector detector (metricsRate);
    for (const double grazeDb : { -1.0, -0.5, 0.0, 0.5, 1.0 })
    {
        const auto found = detector.detect (grazedHit (grazeDb));
        ASSERT_EQ (found.size(), 2u) << grazeDb;
        EXPECT_NEAR (found[1], 0.3, 0.0001) << grazeDb;
    }
    const auto withoutGraze = detector.detect (grazedHit (-200.0));
    ASSERT_EQ (withoutGraze.size(), 2u);
    EXPECT_NEAR (withoutGraze[1], 0.305, 0.0002);
}

// Pre-echo added, for hits after digital silence: the output is the input's clicks at twice their
// times, with a trace of buzz in the 21 ms before each at a level against the click; a trace below
// where sound starts (-60 dB) adds nothing, one above adds its level over it. A tone that opens at
// full level with its only hit at the first sample has no room for pre-echo.
TEST (PreEchoAdded, CountsFromTheInaudibleUpAndNeedsRoomBeforeAHit)
{
    const EnergyRatios ratios (metricsRate);
    const std::vector<double> hits { 0.2, 0.5 };
    const auto input = clickTrain (hits, 1.0);
    const double clickPower = std::accumulate (input.begin(), input.begin() + 9000, 0.0, [] (double sum, double x) { return sum + x * x; });
    const double inaudibleDb = -60.0;
    for (const double traceDb : { -80.0, -50.0, -40.0 })
    {
        SCOPED_TRACE (traceDb);
        auto output = clickTrain ({ 0.4, 1.0 }, 2.0);
        // A trace whose mean power over the 22 ms before the click stands at traceDb against the click's
        // over the 23 ms from 3 ms before it.
        const double amplitude = std::sqrt (clickPower / 0.023 / metricsRate * std::pow (10.0, traceDb / 10.0) * 22.0 / 21.0);
        for (const double hit : { 0.4, 1.0 })
            for (long n = std::lround ((hit - 0.0245) * metricsRate); n < std::lround ((hit - 0.0035) * metricsRate); ++n)
                output[static_cast<size_t> (n)] += amplitude * (n % 2 == 0 ? 1.0 : -1.0);
        const double expected = std::max (0.0, traceDb - inaudibleDb);
        EXPECT_NEAR (ratios.preEchoAddedDb (output, input, hits, 2.0, inaudibleDb), expected, 0.5);
    }

    const auto tone = harmonicNote (220.0, 1.0, 8);
    EXPECT_TRUE (std::isnan (ratios.preEchoAddedDb (harmonicNote (220.0, 2.0, 8), tone, { 0.0 }, 2.0, inaudibleDb)));
}

struct TallyCase
{
    const char* name;
    double stretch, pitch;
    std::vector<double> outputHitSeconds;
    int missed, missedInReference, extra, extraAtEdges;
};

class OnsetTallying : public ::testing::TestWithParam<TallyCase>
{
};

// Five hits, two of them 40 ms apart, and a sixth placed at 1.1 s that the input does not let the
// detector hear. Squeezed by 2 that pair is 20 ms apart, closer than the detector tells apart, so
// its second hit is lost in the ideal stretch too and is not the engine's miss; a hit the output
// drops, or places 50 ms late, is. An onset at the unheard hit is that hit, any other an extra.
// The clicks alternate in sign, their energy near Nyquist, over a soft low tone that fades in: a
// shift up by a fifth moves the clicks past Nyquist, so an output without them misses nothing an
// ideal shift keeps.
TEST_P (OnsetTallying, TellsTheEnginesFaultsFromTheDetectorsLimits)
{
    const auto& c = GetParam();
    const std::vector<double> inputHits { 0.1, 0.5, 0.54, 0.9, 1.3 };
    const double inputSeconds = 1.6;
    auto input = clickTrain (inputHits, inputSeconds);
    for (size_t n = 0; n < input.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        input[n] += 0.05 * std::min (1.0, t / 0.2) * std::sin (twoPi<double> * 200.0 * t);
    }
    const auto inputOnsets = RecordedOnsetDetector (metricsRate).detect (input);
    ASSERT_EQ (inputOnsets.size(), inputHits.size());

    const auto counts = OnsetTally (metricsRate).count (clickTrain (c.outputHitSeconds, inputSeconds * c.stretch), input, inputOnsets, std::vector<bool> (inputOnsets.size(), true), { 1.1 }, c.stretch, c.pitch);
    EXPECT_EQ (counts.expected, 5);
    EXPECT_EQ (counts.missed, c.missed);
    EXPECT_EQ (counts.missedInReference, c.missedInReference);
    EXPECT_EQ (counts.extra, c.extra);
    EXPECT_EQ (counts.extraAtEdges, c.extraAtEdges);
    EXPECT_EQ (counts.found + counts.missed, counts.expected);
}

/** A soft 200 Hz tone fading in over 0.2 s, 1.6 s long, with a click at 0.5 s and one at 1.0 s at
    the given levels (0 for none). */
std::vector<double> clicksOverTone (double firstLevel, double secondLevel)
{
    std::vector<double> samples (static_cast<size_t> (1.6 * metricsRate));
    for (size_t n = 0; n < samples.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        samples[n] = 0.05 * std::min (1.0, t / 0.2) * std::sin (twoPi<double> * 200.0 * t);
    }
    const auto first = clickTrain ({ 0.5 }, 1.6), second = clickTrain ({ 1.0 }, 1.6);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] += firstLevel * first[n] + secondLevel * second[n];
    return samples;
}

// A hit that rises half a dB over the detector's threshold: an output that plays it 1 dB softer,
// within the level the goals allow, loses it to the detector, and the miss is not the engine's.
// A hit 10 dB over the threshold that the output drops is the engine's miss.
TEST (OnsetTallying, LeavesAHitAtTheDetectorsEdgeToTheDetector)
{
    const RecordedOnsetDetector detector (metricsRate);
    const auto findsFirstClick = [&detector] (double level) {
        const auto found = detector.detect (clicksOverTone (level, 0.0));
        return std::any_of (found.begin(), found.end(), [] (double at) { return std::abs (at - 0.5) < 0.005; });
    };
    // The softest click the detector finds over the tone, to a hundredth of a dB.
    double heard = 1.0, unheard = 1.0e-4;
    ASSERT_TRUE (findsFirstClick (heard));
    ASSERT_FALSE (findsFirstClick (unheard));
    while (20.0 * std::log10 (heard / unheard) > 0.01)
        (findsFirstClick (std::sqrt (heard * unheard)) ? heard : unheard) = std::sqrt (heard * unheard);

    const double edge = std::pow (10.0, 0.5 / 20.0) * heard, firm = std::pow (10.0, 10.0 / 20.0) * heard;
    const auto input = clicksOverTone (edge, firm);
    const auto inputOnsets = detector.detect (input);
    ASSERT_GE (inputOnsets.size(), 2u);
    ASSERT_NEAR (inputOnsets[inputOnsets.size() - 2], 0.5, 0.005);
    ASSERT_NEAR (inputOnsets.back(), 1.0, 0.005);
    const OnsetTally tally (metricsRate);
    const std::vector<bool> placed (inputOnsets.size(), true);

    const auto edgeSofter = tally.count (clicksOverTone (std::pow (10.0, -1.0 / 20.0) * edge, firm), input, inputOnsets, placed, {}, 1.0, 1.0);
    EXPECT_EQ (edgeSofter.missed, 1);
    EXPECT_EQ (edgeSofter.missedInReference, 1);
    const auto firmDropped = tally.count (clicksOverTone (edge, 0.0), input, inputOnsets, placed, {}, 1.0, 1.0);
    EXPECT_EQ (firmDropped.missed, 1);
    EXPECT_EQ (firmDropped.missedInReference, 0);
}

/** 1.6 s: a 500 Hz tone `softDb` under a 1 kHz burst's level, out of digital silence for 0.3 s
    from `softStart`, and the burst for 50 ms from `burstStart`. Each fills the detector's 4 ms
    windows with whole periods, so every window inside it reads its level. */
std::vector<double> softToneAndBurst (double softDb, double softStart, double burstStart = 1.0)
{
    std::vector<double> samples (static_cast<size_t> (1.6 * metricsRate));
    const double soft = 0.5 * std::pow (10.0, softDb / 20.0);
    for (size_t n = 0; n < samples.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        if (t >= softStart && t < softStart + 0.3)
            samples[n] += soft * std::sin (twoPi<double> * 500.0 * (t - softStart));
        if (t >= burstStart && t < burstStart + 0.05)
            samples[n] += 0.5 * std::sin (twoPi<double> * 1000.0 * (t - burstStart));
    }
    return samples;
}

// Sound that rises out of silence to about the detector's gate (45 dB under the loudest window)
// is an onset or none as a tenth of a dB tips it: an output within the level the goals allow
// that moves it across the gate neither misses nor adds an event, nor moves or takes the place of
// the burst after it. One that moves it further does.
TEST (OnsetTallying, LeavesSoundAtTheGatesEdgeToTheDetector)
{
    struct GateCase
    {
        double softStart, inputDb, outputDb, outputBurst;
        int missed, missedInReference, extra, extraAtEdges;
        double burstOffsetMs;
    };
    const GateCase cases[] = {
        { 0.3, -45.5, -44.5, 1.0, 0, 0, 1, 1, 0.0 }, // unheard in the input, barely over the gate in the output
        { 0.3, -45.5, -42.5, 1.0, 0, 0, 1, 0, 0.0 }, // 3 dB louder: the engine's extra
        { 0.3, -44.5, -45.5, 1.0, 1, 1, 0, 0, 0.0 }, // barely over the gate in the input, under it in the output
        { 0.3, -42.0, -45.5, 1.0, 1, 0, 0, 0, 0.0 }, // 3.5 dB softer: the engine's miss
        { 0.985, -45.5, -44.5, 1.0, 0, 0, 1, 1, 0.0 }, // barely over the gate 15 ms before the burst
        { 1.0, -45.5, -44.5, 1.008, 0, 0, 1, 1, 8.0 }, // where the burst belongs, the burst 8 ms late
    };
    const RecordedOnsetDetector detector (metricsRate);
    const OnsetTally tally (metricsRate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << c.softStart << " s, input " << c.inputDb << " dB, output " << c.outputDb << " dB");
        const auto input = softToneAndBurst (c.inputDb, c.softStart);
        const auto inputOnsets = detector.detect (input);
        ASSERT_EQ (inputOnsets.size(), c.inputDb > -45.0 ? 2u : 1u);
        const auto counts = tally.count (softToneAndBurst (c.outputDb, c.softStart, c.outputBurst), input, inputOnsets,
                                         std::vector<bool> (inputOnsets.size(), true), {}, 1.0, 1.0);
        EXPECT_EQ (counts.missed, c.missed);
        EXPECT_EQ (counts.missedInReference, c.missedInReference);
        EXPECT_EQ (counts.extra, c.extra);
        EXPECT_EQ (counts.extraAtEdges, c.extraAtEdges);
        ASSERT_FALSE (counts.offsetsMs.empty());
        EXPECT_NEAR (counts.offsetsMs.back(), c.burstOffsetMs, 0.1);
    }
}

// Two clicks 20 ms apart: the second rises too little over the first for the detector in the
// input, but stretched by 2 they lie 40 ms apart and the varispeed finds both. An output that
// plays both where the stretch puts them adds no event; one that adds a click elsewhere does.
TEST (OnsetTallying, TakesAnOnsetTheVarispeedHasTooForNoExtra)
{
    const RecordedOnsetDetector detector (metricsRate);
    const auto input = clickTrain ({ 0.3, 0.5, 0.52 }, 1.0);
    const auto inputOnsets = detector.detect (input);
    ASSERT_EQ (inputOnsets.size(), 2u);
    const OnsetTally tally (metricsRate);
    const std::vector<bool> placed (inputOnsets.size(), true);

    const auto stretched = tally.count (clickTrain ({ 0.6, 1.0, 1.04 }, 2.0), input, inputOnsets, placed, {}, 2.0, 1.0);
    EXPECT_EQ (stretched.missed, 0);
    EXPECT_EQ (stretched.extra, 1);
    EXPECT_EQ (stretched.extraAtEdges, 1);
    const auto clickAdded = tally.count (clickTrain ({ 0.6, 1.0, 1.04, 1.5 }, 2.0), input, inputOnsets, placed, {}, 2.0, 1.0);
    EXPECT_EQ (clickAdded.extra, 2);
    EXPECT_EQ (clickAdded.extraAtEdges, 1);
}

// What a shift up by 1.5 moves past Nyquist (above 14.7 kHz) goes, what stays below keeps its
// level; no shift up leaves the signal as it is.
TEST (OnsetTallying, LeavesOutWhatAShiftUpMovesPastNyquist)
{
    std::vector<double> low (static_cast<size_t> (metricsRate / 2)), both (low.size());
    for (size_t n = 0; n < low.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        low[n] = 0.5 * std::sin (twoPi<double> * 1000.0 * t);
        both[n] = low[n] + 0.5 * std::sin (twoPi<double> * 18000.0 * t);
    }
    const OnsetTally tally (metricsRate);
    const auto shifted = tally.withoutShiftedPastNyquist (both, 1.5);
    ASSERT_EQ (shifted.size(), both.size());
    double worst = 0.0;
    for (size_t n = 2000; n < low.size() - 2000; ++n)
        worst = std::max (worst, std::abs (shifted[n] - low[n]));
    EXPECT_LT (worst, 1e-3);
    EXPECT_EQ (tally.withoutShiftedPastNyquist (both, 0.5), both);
}

/** A swell: a 300 Hz tone rising from -60 dB to `level` over `riseSeconds` (evenly in dB) from
    `start` on, then held for `holdSeconds`, added to `samples`. */
void addSwell (std::vector<double>& samples, double start, double riseSeconds, double holdSeconds, double level)
{
    const auto first = static_cast<size_t> (std::lround (start * metricsRate));
    const auto length = static_cast<size_t> (std::lround ((riseSeconds + holdSeconds) * metricsRate));
    for (size_t n = 0; n < length && first + n < samples.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        const double gain = t >= riseSeconds ? 1.0 : std::pow (10.0, -3.0 * (1.0 - t / riseSeconds));
        samples[first + n] += level * gain * std::sin (twoPi<double> * 300.0 * t);
    }
}

// A click and a swell rising over 40 ms. The detector reads a varispeed's swell many ms away
// from the stretch times its reading of the input's (its fixed windows span another part of the
// rise), yet the varispeed is an ideal stretch: its onsets read as placed, delayed by 0 to 10
// frames as well, and an output that places the swell 5 ms earlier reads early. Over the swell's
// rise the ratio is flat but for a ripple at the tone's period, whose highest peak the reading
// takes: an output whose tone is resampled at other instants may read one period (1.7 ms at
// x0.5) off, so the early swell reads between 3 and 5 ms early. The click, kept sharp, reads as
// placed.
TEST (OnsetTallying, TakesTheDetectorsReadingOfAnIdeallyStretchedRiseAsPlaced)
{
    const double inputSeconds = 1.0;
    auto input = clickTrain ({ 0.1 }, inputSeconds);
    addSwell (input, 0.4, 0.04, 0.3, 0.5);
    const auto inputOnsets = RecordedOnsetDetector (metricsRate).detect (input);
    ASSERT_EQ (inputOnsets.size(), 2u);

    const OnsetTally tally (metricsRate);
    for (const double stretch : { 0.5, 1.33 })
        for (const double earlySeconds : { 0.0, 0.005 })
            for (long delay = 0; delay <= 10; ++delay)
            {
                SCOPED_TRACE (::testing::Message() << "stretch " << stretch << ", early " << earlySeconds << ", delay " << delay);
                auto swell = std::vector<double> (input.size());
                addSwell (swell, 0.4 - earlySeconds / stretch, 0.04, 0.3, 0.5);
                auto output = OnsetTally::varispeed (clickTrain ({ 0.1 }, inputSeconds), stretch);
                const auto stretchedSwell = OnsetTally::varispeed (swell, stretch);
                for (size_t n = 0; n < output.size(); ++n)
                    output[n] += stretchedSwell[n];
                output.insert (output.begin(), static_cast<size_t> (delay), 0.0);
                const auto counts = tally.count (output, input, inputOnsets, { true, true }, {}, stretch, 1.0);
                ASSERT_EQ (counts.offsetsMs.size(), 2u);
                EXPECT_EQ (counts.offsetOnsetSeconds, inputOnsets);
                const double delayMs = static_cast<double> (delay) / metricsRate * 1000.0;
                EXPECT_NEAR (counts.offsetsMs[0], delayMs, 0.3);
                if (earlySeconds == 0.0)
                {
                    EXPECT_GE (counts.offsetsMs[1], -0.3);
                    EXPECT_LE (counts.offsetsMs[1], delayMs + 0.3);
                }
                else
                {
                    EXPECT_GE (counts.offsetsMs[1], -earlySeconds * 1000.0 - 0.3);
                    EXPECT_LE (counts.offsetsMs[1], -3.0);
                }
            }
}

/** A soft low tone with a hit of two strokes at 0.3 s, 5 ms apart, its first at `firstStroke` of
    the second's level, all delayed by `delayFrames`. At full level the dip between the strokes sits
    at the detector's threshold: the first stroke's run of windows above it ends for a few frames
    only, which window starts a quarter millisecond apart land on at some delays and step over at
    the others. */
std::vector<double> twoStrokeHit (double firstStroke, long delayFrames)
{
    const auto delay = static_cast<size_t> (delayFrames);
    std::vector<double> samples (static_cast<size_t> (metricsRate) + delay, 0.0);
    for (size_t n = 0; n + delay < samples.size(); ++n)
    {
        const double t = static_cast<double> (n) / metricsRate;
        samples[n + delay] = 0.05 * std::min (1.0, t / 0.2) * std::sin (twoPi<double> * 200.0 * t);
    }
    const auto addClick = [&] (double at, double level) {
        const auto first = static_cast<size_t> (std::lround (at * metricsRate)) + delay;
        for (size_t n = 0; n < 400; ++n)
            samples[first + n] += level * std::exp (-static_cast<double> (n) / 60.0) * (n % 2 == 0 ? 1.0 : -1.0);
    };
    addClick (0.3, 0.328 * firstStroke);
    addClick (0.305, 1.0);
    return samples;
}

struct StrokeCase
{
    const char* name;
    double firstStroke;
    long shiftFrames;
    /** Bounds of the hit's error, in ms, before the output's delay. */
    double lowMs, highMs;
};

class TwoStrokeTiming : public ::testing::TestWithParam<StrokeCase>
{
};

// The output is the input's two-stroke hit, played by an engine that keeps, moves or softens it,
// and delayed by 0 to 10 frames. A faithful output reads the first stroke as the input does at
// every delay, its error the delay alone; a hit moved by 3 ms is 3 ms late, and one whose first
// stroke is lost or 6 dB softer reads at its second stroke and is 5 ms late.
TEST_P (TwoStrokeTiming, ReadsTheStrokeTheInputReadsAtEveryDelay)
{
    const auto& c = GetParam();
    const auto input = twoStrokeHit (1.0, 0);
    const RecordedOnsetDetector detector (metricsRate);
    const auto inputOnsets = detector.detect (input);
    // At the edge: a quarter dB softer, the first stroke's run does not end.
    ASSERT_EQ (inputOnsets.size(), 1u);
    const auto softer = detector.detect (twoStrokeHit (0.97, 0));
    ASSERT_EQ (softer.size(), 1u);
    ASSERT_NEAR (softer[0], 0.305, 0.0005);

    const OnsetTally tally (metricsRate);
    for (long delay = 0; delay <= 10; ++delay)
    {
        SCOPED_TRACE (::testing::Message() << "delay " << delay);
        const double delayMs = static_cast<double> (delay) / metricsRate * 1000.0;
        const auto counts = tally.count (twoStrokeHit (c.firstStroke, c.shiftFrames + delay), input, inputOnsets, { true }, {}, 1.0, 1.0);
        ASSERT_EQ (counts.offsetsMs.size(), 1u);
        EXPECT_GE (counts.offsetsMs[0], c.lowMs);
        EXPECT_LE (counts.offsetsMs[0], c.highMs + delayMs);
    }
}

INSTANTIATE_TEST_SUITE_P (Outputs, TwoStrokeTiming,
                          ::testing::Values (StrokeCase { "faithful", 1.0, 0, -1e-6, 1e-6 }, StrokeCase { "moved3msLate", 1.0, 132, 2.99, 3.0 },
                                             StrokeCase { "firstStrokeSoftened6dB", 0.5, 0, 4.0, 6.0 },
                                             StrokeCase { "firstStrokeDropped", 0.0, 0, 4.0, 6.0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

INSTANTIATE_TEST_SUITE_P (Outputs, OnsetTallying,
                          ::testing::Values (TallyCase { "stretchedIntact", 2.0, 1.0, { 0.2, 1.0, 1.08, 1.8, 2.6 }, 0, 0, 0, 0 },
                                             TallyCase { "squeezedRoll", 0.5, 1.0, { 0.05, 0.25, 0.27, 0.45, 0.65 }, 1, 1, 0, 0 },
                                             TallyCase { "squeezedRollHitDropped", 0.5, 1.0, { 0.05, 0.25, 0.27, 0.45 }, 2, 1, 0, 0 },
                                             TallyCase { "hitLate", 1.0, 1.0, { 0.1, 0.5, 0.54, 0.95, 1.3 }, 1, 0, 1, 0 },
                                             TallyCase { "unheardHitFound", 2.0, 1.0, { 0.2, 1.0, 1.08, 1.8, 2.2, 2.6 }, 0, 0, 1, 1 },
                                             TallyCase { "hitDoubled", 1.0, 1.0, { 0.1, 0.5, 0.54, 0.7, 0.9, 1.3 }, 0, 0, 1, 0 },
                                             TallyCase { "clicksLost", 1.0, 1.0, {}, 5, 0, 0, 0 },
                                             TallyCase { "clicksShiftedPastNyquist", 1.0, 1.5, {}, 5, 5, 0, 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace vendril::quality
