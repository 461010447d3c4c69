#pragma once

#include "bench/quality/QualityRow.h"
#include "bench/quality/StretchRunner.h"
#include "bench/quality/TestSignals.h"
#include "bench/quality/metrics/EnergyRatios.h"
#include "bench/quality/metrics/OnsetDetector.h"
#include "bench/quality/metrics/PitchMeter.h"
#include "bench/quality/metrics/SpectralDistance.h"

#include <string>

namespace vendril::quality
{
/** Runs one engine at one setting over every generated input and fills a table row. The inputs
    are made once and shared by every engine. */
class QualityMeasurement
{
public:
    /** drumStartSeconds: where the drum loop's first kick sits (TestSignals::drumLoop); moving it
        moves every hit in the engines' frame grids. */
    QualityMeasurement (double sampleRate, double drumStartSeconds);

    QualityRow measure (StretchAdapter& adapter, const StretchSetting& setting) const;

    /** Also writes every output as a WAV file into this existing folder. */
    void setDumpFolder (const std::string& folder) { dumpFolder = folder; }

private:
    StretchRun run (StretchAdapter& adapter, const PlanarAudio& input, const StretchSetting& setting, const char* inputName) const;

    std::string dumpFolder;
    double sampleRate;
    TestSignal tone, clicks, drums, drumStart, leftOnly;
    StretchRunner runner;
    PitchMeter pitchMeter;
    OnsetDetector onsetDetector;
    EnergyRatios energyRatios;
    SpectralDistance spectralDistance;
};
} // namespace vendril::quality
