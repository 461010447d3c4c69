#pragma once

#include "bench/quality/metrics/EnergyRatios.h"
#include "bench/quality/real/BandLevels.h"
#include "bench/quality/real/EnvelopePower.h"
#include "bench/quality/real/KinkCounter.h"
#include "bench/quality/real/NotePitch.h"
#include "bench/quality/real/OnsetTally.h"
#include "bench/quality/real/RealLoop.h"
#include "bench/quality/real/RealRow.h"
#include "bench/quality/real/RecordedOnsetDetector.h"
#include "bench/quality/real/StartLevel.h"

#include <string>
#include <vector>

namespace vendril::quality
{
/** Runs an engine over one recorded loop at one setting and measures the output against the
    input. What the input itself shows (its onsets, kinks, pre-echo, note pitches) is measured
    once per loop, so every engine is judged against the same reference.

    The output's onsets are matched with all the input's detected onsets x stretch; an output
    onset that matches none is extra (`OnsetTally`, which also tells the engine's misses from
    the measure's). Timing and misses count the input onsets that lie within
    `truthToleranceSeconds` of a hit the sequencer placed (every detected onset of a recording):
    the detector's own bias then cancels, and a hit masked in the input (a ghost note under a
    ringing cymbal) is not demanded of the output. */
class RealMeasurement
{
public:
    static constexpr double truthToleranceSeconds = 0.02;
    /** Length of the start and end windows, in seconds. */
    static constexpr double edgeSeconds = 0.02;
    /** The end's level leaves out what lies below this frequency, in Hz. */
    static constexpr double lowestAudibleHz = 20.0;
    /** Sound starts where the input first reaches 1/1000 of its peak (-60 dB). */
    static constexpr double audibleFraction = 0.001;

    RealMeasurement (double sampleRate, std::vector<RealLoop> loops);

    const std::vector<RealLoop>& getLoops() const noexcept { return loops; }

    RealRow measure (StretchAdapter& adapter, size_t loopIndex, const RealSetting& setting) const;

    /** Also writes every output as a WAV file into this existing folder. */
    void setDumpFolder (const std::string& folder) { dumpFolder = folder; }

private:
    struct Reference
    {
        std::vector<double> mono;
        /** Every onset detected in the input, and whether each lies where a hit was placed. */
        std::vector<double> onsetSeconds;
        std::vector<bool> placed;
        /** The placed ones alone. */
        std::vector<double> placedSeconds;
        /** The placed hits where no onset was detected. */
        std::vector<double> unheardHitSeconds;
        long firstSound = 0;
        /** Envelope power of a sine whose peaks reach the level where sound starts. */
        double audiblePower = 0.0;
        int kinks = 0;
        double monoSumDb = 0.0;
        /** Each note's pitch in the input against its nominal pitch, in cents. */
        std::vector<double> noteCents;
        BandLevels::Levels bands;
    };

    Reference analyse (const RealLoop& loop) const;
    void measureOnsets (const std::vector<double>& output, const Reference& reference, double stretch, double pitch, RealRow& row) const;

    double sampleRate;
    std::string dumpFolder;
    std::vector<RealLoop> loops;
    RecordedOnsetDetector onsetDetector;
    OnsetTally onsetTally;
    EnergyRatios energyRatios;
    KinkCounter kinkCounter;
    NotePitch notePitch;
    BandLevels bandLevels;
    EnvelopePower envelopePower;
    StartLevel startLevel;
    std::vector<Reference> references;
};
} // namespace vendril::quality
