/*
 * Stretches by choosing, for each output block, which whole input block to copy. The complete
 * input is kept in one buffer because source blocks are addressed from the start of the run. Both
 * process and finish advance the same output block counter, so finish resumes where streaming
 * stopped.
 */
#include "bench/quality/adapters/BlockRepeatingAdapter.h"

#include <algorithm>
#include <cmath>

namespace vendril::quality
{
bool BlockRepeatingAdapter::supports (const StretchSetting& setting) const
{
    return setting.pitch == 1.0;
}

void BlockRepeatingAdapter::prepare (double sampleRate, int numChannels, double stretchFactor, double)
{
    stretch = stretchFactor;
    blockFrames = static_cast<int> (std::lround (blockSeconds * sampleRate));
    received = PlanarAudio (numChannels, 0);
    emittedBlocks = 0;
}

long BlockRepeatingAdapter::sourceBlock (long index) const
{
    // At stretch 1.25, output blocks 0 to 5 copy input blocks 0, 0, 1, 2, 3 and 4. The small
    // offset stops a quotient that rounds just below a whole number from selecting the block
    // before.
    return static_cast<long> (std::floor (static_cast<double> (index) / stretch + 1e-9));
}

void BlockRepeatingAdapter::emitBlock (long sourceStart, int length, PlanarAudio& output)
{
    // Comes out as 0 when the source block starts past the end of the input; the whole length is
    // then silence.
    const int available = static_cast<int> (std::clamp<long> (received.getNumFrames() - sourceStart, 0, length));
    if (available > 0)
        output.append (received.readPointers (static_cast<int> (sourceStart)).data(), available);
    output.appendSilence (length - available);
}

void BlockRepeatingAdapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    received.append (input, numFrames);
    while ((sourceBlock (emittedBlocks) + 1) * blockFrames <= received.getNumFrames())
    {
        emitBlock (sourceBlock (emittedBlocks) * blockFrames, blockFrames, output);
        ++emittedBlocks;
    }
}

void BlockRepeatingAdapter::finish (PlanarAudio& output)
{
    const auto total = static_cast<long> (std::lround (received.getNumFrames() * stretch));
    for (; emittedBlocks * blockFrames < total; ++emittedBlocks)
    {
        // The last block is cut to the frames still owed.
        const auto length = static_cast<int> (std::min<long> (blockFrames, total - emittedBlocks * blockFrames));
        emitBlock (sourceBlock (emittedBlocks) * blockFrames, length, output);
    }
}
} // namespace vendril::quality
