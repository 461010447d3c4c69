/*
 * Turns gigabytes into whole bytes: 1.5 gives 1610612736, NaN gives 0.
 */
#include "library/cache/RenderCacheSettings.h"

juce::uint64 gigabytesToBytes (double gigabytes)
{
    constexpr double bytesPerGigabyte = 1073741824.0;
    return gigabytes > 0.0 ? static_cast<juce::uint64> (gigabytes * bytesPerGigabyte) : 0;
}
