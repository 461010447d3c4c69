#include "library/cache/RenderCacheFile.h"
#include "tools/fuzz/CacheFuzzKey.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Feeds arbitrary bytes to the render cache file reader as a cache file of one key. A file it
// accepts must hold exactly what writing its audio gives: the same key, shape and checksum, only
// finite samples, and byte for byte the input; a refused one must say why.

// A broken invariant: says which, then stops the run as a crash, so that libFuzzer keeps the input.
#define CACHE_REQUIRE(condition) \
    ((condition) ? (void) 0 : (std::fprintf (stderr, "cache fuzzer: %s failed at line %d\n", #condition, __LINE__), __builtin_trap()))

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::String key (cachefuzz::key);

    juce::MemoryInputStream in (data, size, false);
    juce::AudioBuffer<float> forward;
    const auto error = RenderCacheFile::read (in, key, forward);
    if (error.isNotEmpty())
        return 0;

    CACHE_REQUIRE (forward.getNumChannels() >= 1 && forward.getNumSamples() >= 1);
    CACHE_REQUIRE (RenderCacheFile::sizeFor (key, forward.getNumChannels(), forward.getNumSamples()) == static_cast<juce::int64> (size));

    const auto digest = RenderCacheFile::digestOf (forward);
    CACHE_REQUIRE (digest.finite);
    for (int channel = 0; channel < forward.getNumChannels(); ++channel)
        for (int i = 0; i < forward.getNumSamples(); ++i)
            CACHE_REQUIRE (std::isfinite (forward.getSample (channel, i)));

    juce::MemoryOutputStream rewritten;
    CACHE_REQUIRE (RenderCacheFile::write (rewritten, key, forward, digest.checksum));
    CACHE_REQUIRE (rewritten.getDataSize() == size && std::memcmp (rewritten.getData(), data, size) == 0);
    return 0;
}
