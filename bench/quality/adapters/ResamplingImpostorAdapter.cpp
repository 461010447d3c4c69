/*
 * Reads the input at a rate of 1 / stretch, interpolating between neighbouring samples. The output
 * frame counter persists across calls and positions are computed from it afresh, so block
 * boundaries leave no seam and rounding errors do not build up.
 */
#include "bench/quality/adapters/ResamplingImpostorAdapter.h"

#include <cmath>
#include <limits>

namespace vendril::quality
{
void ResamplingImpostorAdapter::prepare (double, int numChannels, double stretchFactor, double)
{
    stretch = stretchFactor;
    received = PlanarAudio (numChannels, 0);
    emitted = 0;
    frame.assign (static_cast<size_t> (numChannels), 0.0f);
}

void ResamplingImpostorAdapter::emitUpTo (double lastReadablePosition, long limit, PlanarAudio& output)
{
    const int channels = received.getNumChannels();
    const long last = received.getNumFrames() - 1;
    for (; emitted < limit; ++emitted)
    {
        const double position = static_cast<double> (emitted) / stretch;
        if (position > lastReadablePosition)
            break;
        const auto index = static_cast<long> (position);
        const auto fraction = static_cast<float> (position - static_cast<double> (index));
        // The clamp matters in finish, where a position can fall after the last input frame; that
        // frame is then held.
        const long next = std::min (index + 1, last);
        for (int c = 0; c < channels; ++c)
        {
            const float* samples = received.channel (c);
            frame[static_cast<size_t> (c)] = samples[index] + fraction * (samples[next] - samples[index]);
        }
        output.appendInterleaved (frame.data(), 1);
    }
}

void ResamplingImpostorAdapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    received.append (input, numFrames);
    // With 100 input frames at stretch 2, the last readable position is 99, so frames 0 to 198 go
    // out here and finish adds frame 199 to reach 200.
    emitUpTo (static_cast<double> (received.getNumFrames() - 1), std::numeric_limits<long>::max(), output);
}

void ResamplingImpostorAdapter::finish (PlanarAudio& output)
{
    const auto total = static_cast<long> (std::lround (received.getNumFrames() * stretch));
    emitUpTo (std::numeric_limits<double>::max(), total, output);
}
} // namespace vendril::quality
