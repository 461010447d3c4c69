/*
 * Measures each input loop once at construction, then runs an engine over a loop and fills a row
 * with how the output differs from that reference. A run prepares the adapter, feeds it start
 * padding and input in blocks, finishes it and drops its start delay; only then do output and
 * input share a time origin, which the later measures rely on. Most metrics work on the mono mix,
 * while the mono-sum level needs both channels. A reading that cannot be taken is marked as not
 * measured instead of being given a number.
 */
#include "bench/quality/real/RealMeasurement.h"

#include "bench/quality/WavDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>

namespace vendril::quality
{
namespace
{
// CPU time summed over the threads of the process, so waiting does not count but an engine's
// helper threads do. Only differences between two calls are meaningful.
double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

// Half the reference's power reads -3.01 dB. A reference of zero has no level to compare with, and
// a power of zero is lifted to 1e-30 before the logarithm, then held at the silence floor.
double levelDb (double power, double reference)
{
    if (reference <= 0.0)
        return RealRow::notMeasured;
    return std::max (EnergyRatios::silenceDb, 10.0 * std::log10 (std::max (power, 1e-30) / reference));
}

/** (L+R)^2 against 2 (L^2 + R^2): 0 dB for equal channels, falling as they cancel. */
double monoSumDb (const PlanarAudio& audio)
{
    // A single channel has nothing to cancel. Silent stereo also ends as not measured, through the
    // zero reference in `levelDb`.
    if (audio.getNumChannels() != 2)
        return RealRow::notMeasured;
    double sum = 0.0, sides = 0.0;
    for (int i = 0; i < audio.getNumFrames(); ++i)
    {
        const double left = audio.channel (0)[i], right = audio.channel (1)[i];
        sum += (left + right) * (left + right);
        sides += 2.0 * (left * left + right * right);
    }
    return levelDb (sum, sides);
}

// Interpolates between the two nearest sorted values: for 1, 2, 3, 4 and a fraction of 0.95 the
// position is 2.85, which gives 3.85. The list is taken by value, so sorting leaves the caller's
// order alone.
double quantile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return RealRow::notMeasured;
    std::sort (values.begin(), values.end());
    const double position = fraction * static_cast<double> (values.size() - 1);
    const auto below = static_cast<size_t> (std::floor (position));
    // At fraction 1 the position is the last index, and the clamp keeps the upper neighbour inside
    // the list.
    const auto above = std::min (values.size() - 1, below + 1);
    return values[below] + (position - static_cast<double> (below)) * (values[above] - values[below]);
}

// Equal temperament with note 69 at 440 Hz: note 57, an octave lower, gives 220 Hz.
double midiHz (int note)
{
    return 440.0 * std::exp2 ((note - 69) / 12.0);
}

} // namespace

RealMeasurement::RealMeasurement (double rate, std::vector<RealLoop> corpus)
    : sampleRate (rate),
      loops (std::move (corpus)),
      onsetDetector (rate),
      onsetTally (rate),
      energyRatios (rate),
      kinkCounter (rate),
      notePitch (rate),
      bandLevels (rate),
      envelopePower (rate),
      startLevel (rate, edgeSeconds)
{
    // The body runs after all the members that `analyse` uses are built. Entry i of `references`
    // belongs to loop i, and `measure` relies on that shared index.
    for (const auto& loop : loops)
        references.push_back (analyse (loop));
}

RealMeasurement::Reference RealMeasurement::analyse (const RealLoop& loop) const
{
    Reference reference;
    reference.mono = loop.audio.mono();
    reference.onsetSeconds = onsetDetector.detect (reference.mono);
    // Onsets are in seconds and placed hits in frames, so the hit is converted first.
    const auto near = [this] (double onset, long truth) { return std::abs (onset - static_cast<double> (truth) / sampleRate) <= truthToleranceSeconds; };
    for (const double onset : reference.onsetSeconds)
    {
        // A recording has no placed hits, so all its detected onsets count as placed. The flags
        // stay parallel to `onsetSeconds`.
        const bool placed = loop.truthOnsets.empty()
                            || std::any_of (loop.truthOnsets.begin(), loop.truthOnsets.end(), [&] (long truth) { return near (onset, truth); });
        reference.placed.push_back (placed);
        if (placed)
            reference.placedSeconds.push_back (onset);
    }
    // The reverse search: placed hits with no detected onset near them. For a recording the list
    // stays empty.
    for (const long truth : loop.truthOnsets)
        if (std::none_of (reference.onsetSeconds.begin(), reference.onsetSeconds.end(), [&] (double onset) { return near (onset, truth); }))
            reference.unheardHitSeconds.push_back (static_cast<double> (truth) / sampleRate);

    double peak = 0.0;
    for (const double sample : reference.mono)
        peak = std::max (peak, std::abs (sample));
    // In a silent loop the peak and the threshold are both 0, so the very first sample qualifies
    // and `firstSound` is 0 rather than the end.
    const auto first = std::find_if (reference.mono.begin(), reference.mono.end(),
                                     [peak] (double sample) { return std::abs (sample) >= audibleFraction * peak; });
    // A sine of amplitude A has the mean power A squared / 2: a peak of 0.8 puts the audible
    // amplitude at 0.0008 and the power at 3.2e-7.
    reference.audiblePower = 0.5 * (audibleFraction * peak) * (audibleFraction * peak);
    reference.firstSound = static_cast<long> (first - reference.mono.begin());

    reference.kinks = kinkCounter.countFollowedBySilence (reference.mono);
    reference.monoSumDb = monoSumDb (loop.audio);
    reference.bands = bandLevels.measure (reference.mono);
    // The input's own deviation from nominal pitch is kept, in the order of the notes, so that
    // `measure` can subtract it and not blame the engine for an instrument that is out of tune.
    for (const auto& note : loop.notes)
        reference.noteCents.push_back (notePitch.centsFrom (reference.mono, note.start, note.end, midiHz (note.midiNote)));
    return reference;
}

void RealMeasurement::measureOnsets (const std::vector<double>& output, const Reference& reference, double stretch, double pitch, RealRow& row) const
{
    const auto counts = onsetTally.count (output, reference.mono, reference.onsetSeconds, reference.placed, reference.unheardHitSeconds, stretch, pitch);
    // Spread is judged on distances, bias on signed offsets: offsets of -3 and +1 ms give a median
    // error of 2 ms and a mean offset of -1 ms.
    std::vector<double> errorsMs;
    for (const double offset : counts.offsetsMs)
        errorsMs.push_back (std::abs (offset));
    row.onsetsExpected = counts.expected;
    row.onsetsFound = counts.found;
    row.onsetsMissed = counts.missed;
    row.onsetsMissedInReference = counts.missedInReference;
    row.onsetsExtra = counts.extra;
    row.onsetsExtraAtEdges = counts.extraAtEdges;
    row.timingMedianMs = quantile (errorsMs, 0.5);
    row.timingP95Ms = quantile (errorsMs, 0.95);
    row.timingMaxMs = errorsMs.empty() ? RealRow::notMeasured : *std::max_element (errorsMs.begin(), errorsMs.end());
    // Each offset is paired with its input time before sorting, because the two lists of the tally
    // match only by index.
    for (size_t i = 0; i < counts.offsetsMs.size(); ++i)
        row.onsetOffsets.push_back ({ counts.offsetOnsetSeconds[i], counts.offsetsMs[i] });
    std::sort (row.onsetOffsets.begin(), row.onsetOffsets.end(),
               [] (const RealRow::OnsetOffset& a, const RealRow::OnsetOffset& b) { return a.inputSeconds < b.inputSeconds; });
    row.timingMeanOffsetMs = counts.offsetsMs.empty() ? RealRow::notMeasured
                                                      : std::accumulate (counts.offsetsMs.begin(), counts.offsetsMs.end(), 0.0)
                                                            / static_cast<double> (counts.offsetsMs.size());
}

// Changes the adapter but not this object, apart from the file it may write. `loopIndex` must be a
// valid index into `getLoops`, and the setting's block length must be above zero or the feeding
// loops would not advance.
RealRow RealMeasurement::measure (StretchAdapter& adapter, size_t loopIndex, const RealSetting& setting) const
{
    const auto& loop = loops[loopIndex];
    const auto& reference = references[loopIndex];
    const auto stretchSetting = setting.toStretchSetting();
    RealRow row;
    row.engine = adapter.getName();
    row.loop = loop.name;
    row.setting = setting;

    // One run as the bench drives every engine, in this setting's blocks; the whole input, its
    // last block short, then finish, which flushes.
    const int numChannels = loop.audio.getNumChannels();
    adapter.prepare (sampleRate, numChannels, stretchSetting.stretch, stretchSetting.pitch);
    PlanarAudio result (numChannels, 0);
    // Room for the stretched length and some slack is taken before the clock starts, which keeps
    // most reallocation out of the engine's CPU time.
    result.reserve (static_cast<int> (loop.audio.getNumFrames() * setting.stretch) + 65536);
    const PlanarAudio silence (numChannels, setting.blockFrames);
    const double started = processCpuSeconds();
    // Padding is fed in the same block size as the input: 1000 frames in blocks of 512 go in as
    // 512 and 488. `silence` holds one full block, so no call reads past it.
    for (int padLeft = adapter.getStartPadFrames(); padLeft > 0; padLeft -= setting.blockFrames)
        adapter.process (silence.readPointers (0).data(), std::min (padLeft, setting.blockFrames), result);
    for (int position = 0; position < loop.audio.getNumFrames(); position += setting.blockFrames)
        adapter.process (loop.audio.readPointers (position).data(), std::min (setting.blockFrames, loop.audio.getNumFrames() - position), result);
    adapter.finish (result);
    const double cpuSeconds = processCpuSeconds() - started;
    // The delay can be dropped only after `finish`, once the output is complete, and must go
    // before the dump and the measures, which count time from the input's start.
    result.dropFront (adapter.getStartDelayFrames());
    if (! dumpFolder.empty())
    {
        const auto path = dumpFolder + "/" + row.engine + "_" + loop.name + "_x" + std::to_string (setting.stretch) + "_"
                          + std::to_string (setting.semitones) + "st_b" + std::to_string (setting.blockFrames) + ".wav";
        // A failed write is reported and the measurement goes on, since the row does not depend on
        // the file.
        if (! WavDump::write (path, result, sampleRate))
            std::fprintf (stderr, "could not write %s\n", path.c_str());
    }

    const auto output = result.mono();
    const auto outputFrames = static_cast<long> (output.size());
    // CPU seconds per second of output: 0.5 s spent on 10 s of audio gives 0.05.
    row.cpuFraction = outputFrames > 0 ? cpuSeconds / (static_cast<double> (outputFrames) / sampleRate) : RealRow::notMeasured;
    measureOnsets (output, reference, setting.stretch, stretchSetting.pitch, row);

    const auto edge = std::lround (edgeSeconds * sampleRate);
    // At stretch 2 the output's last 20 ms come from the input's last 10 ms, 441 frames at 44.1
    // kHz. The lower bound keeps the window from becoming empty at extreme factors.
    const auto inputEdge = std::max (1L, std::lround (edgeSeconds / setting.stretch * sampleRate));
    // Like with like: the output's last 20 ms hold the input's last 20 ms / stretch, its first
    // 20 ms what `StartLevel` takes as ideal, moved by the pitch factor, so each is read over the
    // band the other holds.
    // Content the shift moves out of the audible band (above the Nyquist frequency, below
    // `lowestAudibleHz`) is not owed: a hi-hat shifted up loses what passes Nyquist, which may be
    // most of its opening's level; nor is an offset or a drift below it, which may be most of a
    // decayed tail's level. A tail fainter than where sound starts is silence to the ear, and its
    // reading would be noise.
    const double pitch = stretchSetting.pitch, nyquist = sampleRate / 2.0;
    // Both edges are chosen so that neither band leaves the range from 20 Hz to Nyquist. At 44.1
    // kHz a pitch factor of 2 pairs 20 to 11025 Hz in the input with 40 to 22050 Hz in the output;
    // a factor of 0.5 pairs 40 to 22050 Hz with 20 to 11025 Hz.
    const FrequencyBand inputBand { lowestAudibleHz * std::max (1.0, 1.0 / pitch), nyquist * std::min (1.0, 1.0 / pitch) };
    const FrequencyBand outputBand { inputBand.lowHz * pitch, inputBand.highHz * pitch };
    row.startDb = startLevel.errorDb (output, std::lround (static_cast<double> (reference.firstSound) * setting.stretch), reference.mono,
                                      reference.firstSound, setting.stretch, pitch, inputBand, outputBand);
    const double inputEnd = envelopePower.meanOfEnd (reference.mono, inputEdge, inputBand, 1.0 / setting.stretch);
    // For a fainter tail the row's field keeps its initial value. A fully silent loop passes this
    // test with 0 against 0, and `levelDb` then returns not measured.
    if (inputEnd >= reference.audiblePower)
        row.endDb = levelDb (envelopePower.meanOfEnd (output, edge, outputBand, setting.stretch), inputEnd);

    row.kinksInput = reference.kinks;
    // The output ends where the run cuts it to the length it owes: that cut is not in the sound.
    row.kinksOutput = kinkCounter.count (output);
    row.kinksAdded = kinkCounter.countAdded (output, reference.mono, setting.stretch, stretchSetting.pitch, reference.onsetSeconds);
    // Pre-echo fainter than where sound starts is not heard, on either side.
    row.preEchoAddedDb = energyRatios.preEchoAddedDb (output, reference.mono, reference.placedSeconds, setting.stretch,
                                                      20.0 * std::log10 (audibleFraction));
    // The change in mono compatibility: a negative value means that the output's channels cancel
    // more than the input's did. For a mono loop both terms are not measured, and so is the
    // difference.
    row.monoSumDb = monoSumDb (result) - reference.monoSumDb;

    // The bands are read at the same frequencies in input and output, so a pitch shift would carry
    // content across their edges and change the levels even in an ideal output.
    if (setting.semitones == 0.0)
    {
        const auto bands = bandLevels.measure (output);
        row.upperBandDb = levelDb (bands.upper, reference.bands.upper);
        row.topBandDb = levelDb (bands.top, reference.bands.top);
    }

    for (size_t i = 0; i < loop.notes.size(); ++i)
    {
        const auto& note = loop.notes[i];
        const double cents = notePitch.centsFrom (output, std::lround (static_cast<double> (note.start) * setting.stretch),
                                                  std::lround (static_cast<double> (note.end) * setting.stretch),
                                                  midiHz (note.midiNote) * stretchSetting.pitch);
        // An input note 4 cents sharp that comes out 5 cents sharp of the shifted nominal pitch is
        // an error of 1 cent.
        const double error = cents - reference.noteCents[i];
        // Keeps the error farthest from zero with its sign: +1, -2.5 and +2 leave -2.5. Notes
        // without a reading on either side are passed over, and the first valid one replaces the
        // initial NaN.
        if (! std::isnan (error) && (std::isnan (row.pitchPeakCents) || std::abs (error) > std::abs (row.pitchPeakCents)))
            row.pitchPeakCents = error;
    }
    return row;
}
} // namespace vendril::quality
