/*
 * Drives a PSOLA synthesis over a whole signal in output blocks of fixed length and measures how
 * far its level moves. Each block is one cycle: ask for the input need, point the channels at the
 * read position, process, then advance by that need and append the block. The level measurement
 * sets both factors before it starts this cycle on a single channel.
 */
#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"

#include "tests/dsp/stretch/support/BandSplitterRun.h"

#include <algorithm>
#include <limits>

namespace psolatest
{
DriveResult drive (PSOLASynthForKelvanePro::CPSOLASynthesisIf& synthesis, const Channels& input, int blockLength,
                   int maxBlocks, const std::function<void (int consumed)>& beforeBlock)
{
    DriveResult result;
    const size_t channels = input.size();
    const int length = static_cast<int> (input[0].size());
    result.output.assign (channels, {});
    std::vector<std::vector<float>> block (channels, std::vector<float> (static_cast<size_t> (blockLength)));
    std::vector<float*> in (channels);
    std::vector<float*> out (channels);

    synthesis.setOutputLengthOnly (blockLength);
    for (int b = 0; b < maxBlocks; ++b)
    {
        // The hook comes before the need is planned, so whatever it changes in the synthesis is in
        // place for this block's plan.
        if (beforeBlock)
            beforeBlock (result.consumed);
        const int need = synthesis.planInputNeed();
        // A negative need is a failure code rather than a frame count, so it becomes the run's
        // status.
        if (need < 0)
        {
            result.status = need;
            break;
        }
        // A remainder shorter than the need ends the run with status 0, and those frames stay
        // unfed.
        if (need > length - result.consumed)
            break;
        for (size_t c = 0; c < channels; ++c)
        {
            in[c] = const_cast<float*> (input[c].data()) + result.consumed;
            out[c] = block[c].data();
        }
        result.status = synthesis.process (in.data(), need, out.data());
        if (result.status != 0)
            break;
        result.consumed += need;
        ++result.blocks;
        for (size_t c = 0; c < channels; ++c)
            result.output[c].insert (result.output[c].end(), block[c].begin(), block[c].end());
    }
    return result;
}

double levelChangeDb (PSOLASynthForKelvanePro::CPSOLASynthesisIf& synthesis, const std::vector<float>& input, const LevelCase& level)
{
    synthesis.setTimeFactor (level.timeFactor);
    synthesis.setPitchFactor (level.pitch);
    const auto result = drive (synthesis, { input }, 256, 1000);
    const size_t length = input.size(), produced = result.output[0].size();
    // For 44100 input frames at time factor 2, fewer than 79380 output frames give NaN. The cap of
    // 1000 blocks limits the output to 256000 frames.
    if (result.status != 0 || static_cast<double> (produced) < 0.9 * static_cast<double> (length) * level.timeFactor)
        return std::numeric_limits<double>::quiet_NaN();
    // The first and last tenth are left out on both sides, so the fade-in and the tail do not
    // weigh on the level.
    return rmsDb (result.output[0], produced / 10, produced * 9 / 10) - rmsDb (input, length / 10, length * 9 / 10);
}
} // namespace psolatest
