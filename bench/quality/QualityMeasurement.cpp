/*
 * Runs one engine at one setting over a fixed set of generated signals and condenses the outputs
 * into a QualityRow. The constructor builds the signals once; measure sends each through run,
 * which can also save the output, and then to the meter suited to that signal. A RunTally gathers
 * length errors and CPU cost along the way and supplies the last fields of the row. The signals
 * stay unchanged between calls, so rows of different engines rest on the same input.
 */
#include "bench/quality/QualityMeasurement.h"

#include "bench/quality/WavDump.h"
#include "bench/quality/metrics/OnsetTiming.h"

#include <cstdio>

#include <cmath>

namespace vendril::quality
{
namespace
{
/** Accumulates the duration error of the input that is furthest off, and the cost of every run. */
class RunTally
{
public:
    explicit RunTally (double rate) : sampleRate (rate) {}

    // The cost is added for every run; countsForDuration only decides whether the length errors
    // are considered too.
    void add (const PlanarAudio& input, const StretchRun& run, double stretch, bool countsForDuration = true)
    {
        cpuSeconds += run.cpuSeconds;
        inputSeconds += input.getNumFrames() / sampleRate;
        if (! countsForDuration)
            return;
        // For 48000 input frames at stretch 1.5, 72000 are expected; an output of 71640 gives -0.5
        // percent.
        const double expected = input.getNumFrames() * stretch;
        keepWorst (worstDurationError, (run.output.getNumFrames() - expected) / expected * 100.0);
        keepWorst (worstUntrimmedError, run.untrimmedErrorPercent);
    }

    double worstDurationErrorPercent() const { return worstDurationError; }
    double worstUntrimmedErrorPercent() const { return worstUntrimmedError; }
    // 0.5 s of CPU time for 10 s of input gives 5. At least one run must have been added, or this
    // divides zero by zero.
    double cpuPercent() const { return 100.0 * cpuSeconds / inputSeconds; }

private:
    double sampleRate;
    double cpuSeconds = 0.0;
    double inputSeconds = 0.0;
    double worstDurationError = QualityRow::notMeasured;
    double worstUntrimmedError = QualityRow::notMeasured;

    // Compares magnitudes but keeps the sign: -0.5 replaces +0.2, and a later +0.4 changes
    // nothing. The NaN start value gives way to the first error, while a NaN error cannot displace
    // a number because the comparison is false.
    static void keepWorst (double& worst, double error)
    {
        if (std::isnan (worst) || std::abs (error) > std::abs (worst))
            worst = error;
    }
};
} // namespace

// drumStart is a second drum loop whose start stays at 0 whatever drumStartSeconds says, because
// the start level is measured on the very first output.
QualityMeasurement::QualityMeasurement (double rate, double drumStartSeconds)
    : sampleRate (rate),
      tone (TestSignals (rate).harmonicTone()),
      clicks (TestSignals (rate).clickTrain()),
      drums (TestSignals (rate).drumLoop (drumStartSeconds)),
      drumStart (TestSignals (rate).drumLoop (0.0)),
      leftOnly (TestSignals (rate).leftOnlyTone()),
      runner (rate),
      pitchMeter (rate),
      onsetDetector (rate),
      energyRatios (rate),
      spectralDistance (rate)
{
}

StretchRun QualityMeasurement::run (StretchAdapter& adapter, const PlanarAudio& input, const StretchSetting& setting, const char* inputName) const
{
    auto result = runner.run (adapter, input, setting);
    // A failed write is only reported on stderr; the measurement goes on with the result in
    // memory.
    if (! dumpFolder.empty())
    {
        char name[160];
        std::snprintf (name, sizeof (name), "/%s_x%.3f_p%.3f_%s.wav", adapter.getName().c_str(), setting.stretch, setting.pitch, inputName);
        if (! WavDump::write (dumpFolder + name, result.output, sampleRate))
            std::fprintf (stderr, "could not write %s%s\n", dumpFolder.c_str(), name);
    }
    return result;
}

QualityRow QualityMeasurement::measure (StretchAdapter& adapter, const StretchSetting& setting) const
{
    QualityRow row;
    row.engine = adapter.getName();
    row.setting = setting;
    RunTally tally (sampleRate);

    const auto toneRun = run (adapter, tone.audio, setting, "tone");
    tally.add (tone.audio, toneRun, setting.stretch);
    // Stretching should leave the pitch alone, so only setting.pitch scales the expected
    // frequency: 220 Hz at pitch 1.5 should come out at 330 Hz, whatever the stretch.
    row.f0ErrorCents = pitchMeter.centsError (toneRun.output.mono(), tone.fundamentalHz * setting.pitch);

    const auto clickRun = run (adapter, clicks.audio, setting, "clicks");
    tally.add (clicks.audio, clickRun, setting.stretch);
    const auto clickOutput = clickRun.output.mono();
    row.preEchoDb = energyRatios.preEchoDb (clickOutput, clicks.onsetSeconds, setting.stretch);

    const auto drumRun = run (adapter, drums.audio, setting, "drums");
    tally.add (drums.audio, drumRun, setting.stretch);
    const auto drumOutput = drumRun.output.mono();

    // Both signals feed one OnsetTiming, so slope, offset and jitter are computed over clicks and
    // drums jointly. The onset times are those of the input, which is why the stretch goes along:
    // at 1.5, a hit at 2 s belongs at 3 s.
    OnsetTiming timing;
    timing.add (onsetDetector.detect (clickOutput), clicks.onsetSeconds, setting.stretch);
    timing.add (onsetDetector.detect (drumOutput), drums.onsetSeconds, setting.stretch);
    row.onsetsFound = timing.getFound();
    row.onsetsMatched = timing.getMatched();
    row.onsetsExpected = timing.getExpected();
    row.onsetSlopeErrorPercent = timing.slopeErrorPercent();
    row.onsetOffsetMs = timing.meanOffsetMs();
    row.onsetJitterMs = timing.jitterMs();
    row.onsetWorstMs = timing.worstOffsetMs();

    const auto startRun = run (adapter, drumStart.audio, setting, "drum-start");
    tally.add (drumStart.audio, startRun, setting.stretch);
    row.startLevelDb = energyRatios.startLevelDb (startRun.output.mono(), drumStart.audio.mono(), setting.stretch);

    const auto leakRun = run (adapter, leftOnly.audio, setting, "left-only");
    tally.add (leftOnly.audio, leakRun, setting.stretch);
    row.leakDb = EnergyRatios::rightToLeftDb (leakRun.output);

    // The way back starts from the stretched drums, so its length error is already counted.
    const auto backRun = run (adapter, drumRun.output, setting.inverse(), "drums-round-trip");
    // The input of this run is the stretched loop, and the cost is set against that length: at
    // stretch 2, a 4 s loop counts 4 s on the way out and 8 s on the way back.
    tally.add (drumRun.output, backRun, 1.0 / setting.stretch, false);
    row.roundTripDistanceDb = spectralDistance.distanceDb (drums.audio.mono(), backRun.output.mono());

    row.durationErrorPercent = tally.worstDurationErrorPercent();
    row.untrimmedErrorPercent = tally.worstUntrimmedErrorPercent();
    row.cpuPercentOfRealTime = tally.cpuPercent();
    return row;
}
} // namespace vendril::quality
