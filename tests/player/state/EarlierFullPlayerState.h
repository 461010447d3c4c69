#pragma once

#include <juce_core/juce_core.h>

namespace vendril::test
{
/** The state blob that the player wrote for a fresh processor after
    setEveryHostParameterAwayFromDefault, before its state writer and reader were reworked for
    speed: 277,858 bytes as the host received them, 3,969 saved parameters. Kept as it was
    written, gzip compressed and in Base64 in the source, so that later builds are checked
    against it. */
juce::MemoryBlock earlierFullPlayerStateBlob();
} // namespace vendril::test
