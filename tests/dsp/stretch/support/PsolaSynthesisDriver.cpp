#include "tests/dsp/stretch/support/PsolaSynthesisDriver.h"

#include <algorithm>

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
        if (beforeBlock)
            beforeBlock (result.consumed);
        const int need = synthesis.planInputNeed();
        if (need < 0)
        {
            result.status = need;
            break;
        }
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
} // namespace psolatest
