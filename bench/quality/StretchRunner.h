#pragma once

#include "bench/quality/StretchAdapter.h"

namespace vendril::quality
{
/** The output of one run and what it cost. */
struct StretchRun
{
    PlanarAudio output;
    double cpuSeconds = 0.0;
    /** StretchAdapter::getUntrimmedErrorPercent of the run. */
    double untrimmedErrorPercent = 0.0;
};

/** Drives an adapter through one run over a whole input, in the bench's blocks, and lines the
    output up with the input by the adapter's start delay. */
class StretchRunner
{
public:
    explicit StretchRunner (double sampleRate);

    StretchRun run (StretchAdapter& adapter, const PlanarAudio& input, const StretchSetting& setting) const;

private:
    double sampleRate;
};
} // namespace vendril::quality
