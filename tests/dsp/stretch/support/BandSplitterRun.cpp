/*
 * Streams a test signal through a band splitter block by block and joins what the calls write, and
 * measures levels in dB. Frames still buffered in the splitter at the end are not fetched.
 */
#include "tests/dsp/stretch/support/BandSplitterRun.h"

#include "tests/dsp/stretch/support/V3TestSupport.h"

#include <algorithm>
#include <cmath>

namespace psolatest
{
std::pair<Channels, Channels> runSplitter (SpectralBandSplitter& splitter, const Channels& input, int blockFrames)
{
    const size_t channels = input.size();
    const int hop = splitter.getHop();
    // Leaves room for the whole hops in a block plus two spare, since earlier input can complete
    // another hop. Blocks of 333 with a hop of 512 give (0 + 2) x 512 = 1024 frames.
    const int room = (blockFrames / hop + 2) * hop;
    Channels first (channels), second (channels);
    Channels firstBlock (channels, std::vector<float> (static_cast<size_t> (room)));
    Channels secondBlock (channels, std::vector<float> (static_cast<size_t> (room)));
    std::vector<float*> in (channels), firstOut (channels), secondOut (channels);

    const int length = static_cast<int> (input[0].size());
    for (int at = 0; at < length; at += blockFrames)
    {
        const int frames = std::min (blockFrames, length - at);
        for (size_t c = 0; c < channels; ++c)
        {
            in[c] = const_cast<float*> (input[c].data()) + at;
            firstOut[c] = firstBlock[c].data();
            secondOut[c] = secondBlock[c].data();
        }
        const int written = splitter.process (in.data(), firstOut.data(), secondOut.data(), frames, 0.0f);
        for (size_t c = 0; c < channels; ++c)
        {
            first[c].insert (first[c].end(), firstBlock[c].begin(), firstBlock[c].begin() + written);
            second[c].insert (second[c].end(), secondBlock[c].begin(), secondBlock[c].begin() + written);
        }
    }
    return { first, second };
}

double rmsDb (const std::vector<float>& y, std::size_t from, std::size_t to)
{
    // The small offset keeps silence finite, at -300 dB.
    return 20.0 * std::log10 (v3test::rms (y, from, to) + 1e-15);
}
} // namespace psolatest
