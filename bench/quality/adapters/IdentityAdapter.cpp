/*
 * Appends each input block to the output as it arrives, so prepare has no state to reset and
 * finish has nothing held back.
 */
#include "bench/quality/adapters/IdentityAdapter.h"

namespace vendril::quality
{
bool IdentityAdapter::supports (const StretchSetting& setting) const
{
    return setting.stretch == 1.0 && setting.pitch == 1.0;
}

void IdentityAdapter::prepare (double, int, double, double)
{
}

void IdentityAdapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    output.append (input, numFrames);
}

void IdentityAdapter::finish (PlanarAudio&)
{
}
} // namespace vendril::quality
