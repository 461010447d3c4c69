#pragma once

#include <juce_core/juce_core.h>

/** The key under which prepared audio is pooled and cached: the 32 lower-case hex digits of the
    MD5 of the sample URL's UTF-8 bytes, and, when settingsText is not empty, "-" and the MD5 digits
    of the render-settings text. A 32-character key names decoded audio, a 65-character key audio
    rendered for one set of settings; only the latter get cache files. Pure; any thread. */
juce::String makeSampleCacheKey (const juce::String& url, const juce::String& settingsText);

/** Whether the key names rendered audio: 65 characters with "-" at position 32. */
bool isRenderedSampleKey (const juce::String& key);
