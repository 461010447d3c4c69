/*
 * Builds cache keys from MD5 digests and tells rendered ones by shape alone.
 */
#include "library/cache/SampleCacheKey.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr int digestLength = 32;

juce::String digestOf (const juce::String& text)
{
    return juce::MD5 (text.toUTF8()).toHexString();
}
} // namespace

juce::String makeSampleCacheKey (const juce::String& url, const juce::String& settingsText)
{
    if (settingsText.isEmpty())
        return digestOf (url);

    return digestOf (url) + "-" + digestOf (settingsText);
}

bool isRenderedSampleKey (const juce::String& key)
{
    // Two digests and the dash make 2 * 32 + 1 = 65; the digits themselves go unchecked.
    return key.length() == 2 * digestLength + 1 && key[digestLength] == '-';
}
