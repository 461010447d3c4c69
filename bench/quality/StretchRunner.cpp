/*
 * Feeds one input through one adapter and times it. The runner keeps just the sample rate, so
 * anything carried between runs lives in the adapter, which prepare resets. The pad and delay are
 * read after prepare and the untrimmed error after finish, because they are valid only from then
 * on.
 */
#include "bench/quality/StretchRunner.h"

#include "bench/quality/BenchConfig.h"

#include <algorithm>
#include <ctime>

namespace vendril::quality
{
namespace
{
/** CPU time of the whole process, so an engine that uses helper threads is charged for them. */
double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}
} // namespace

StretchRunner::StretchRunner (double rate)
    : sampleRate (rate)
{
}

StretchRun StretchRunner::run (StretchAdapter& adapter, const PlanarAudio& input, const StretchSetting& setting) const
{
    const int numChannels = input.getNumChannels();
    adapter.prepare (sampleRate, numChannels, setting.stretch, setting.pitch);

    StretchRun result;
    result.output = PlanarAudio (numChannels, 0);
    // The 65536 spare frames leave room for output beyond the nominal length, so growth is less
    // likely inside the timed section.
    result.output.reserve (static_cast<int> (input.getNumFrames() * setting.stretch) + 65536);

    const PlanarAudio silence (numChannels, BenchConfig::blockFrames);
    const double start = processCpuSeconds();

    for (int padLeft = adapter.getStartPadFrames(); padLeft > 0;)
    {
        const int count = std::min (padLeft, BenchConfig::blockFrames);
        // Every pass rereads the same silent block from its start, so one block serves a pad of
        // any length.
        adapter.process (silence.readPointers (0).data(), count, result.output);
        padLeft -= count;
    }

    for (int position = 0; position < input.getNumFrames(); position += BenchConfig::blockFrames)
    {
        const int count = std::min (BenchConfig::blockFrames, input.getNumFrames() - position);
        adapter.process (input.readPointers (position).data(), count, result.output);
    }
    adapter.finish (result.output);

    // Taken before the front is dropped, so the engine is charged for neither preparation nor
    // alignment.
    result.cpuSeconds = processCpuSeconds() - start;
    result.untrimmedErrorPercent = adapter.getUntrimmedErrorPercent();
    result.output.dropFront (adapter.getStartDelayFrames());
    return result;
}
} // namespace vendril::quality
