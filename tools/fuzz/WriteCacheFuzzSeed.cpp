#include "library/cache/RenderCacheFile.h"
#include "tools/fuzz/CacheFuzzKey.h"
#include "tools/fuzz/SeedFolder.h"

#include <cmath>

namespace
{
/** A short rendered sample: a decaying tone on each channel, each channel a fifth above the last. */
juce::AudioBuffer<float> makeCacheSeedAudio (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            audio.setSample (channel, i, std::exp (-0.01f * static_cast<float> (i)) * std::sin (0.1f * static_cast<float> (i) * std::pow (1.5f, static_cast<float> (channel))));
    return audio;
}

bool writeCacheSeed (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::MemoryOutputStream out;
    return RenderCacheFile::write (out, cachefuzz::key, audio, RenderCacheFile::digestOf (audio).checksum)
           && file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

// Writes the render cache file fuzzer's first inputs into a folder: valid files of one and two
// channels for the fuzzer's key, and one with a sample's bit flipped after its checksum was taken.
int main (int argc, char** argv)
{
    const auto folder = fuzzseeds::seedFolderFromArguments (argc, argv);
    if (folder == juce::File())
        return 1;

    const auto mono = makeCacheSeedAudio (1, 16);
    const auto stereo = makeCacheSeedAudio (2, 300);
    auto flipped = stereo;
    flipped.setSample (1, 7, -flipped.getSample (1, 7));

    juce::MemoryOutputStream damaged;
    const bool ok = writeCacheSeed (folder.getChildFile ("mono.rawsample"), mono) && writeCacheSeed (folder.getChildFile ("stereo.rawsample"), stereo)
                    && RenderCacheFile::write (damaged, cachefuzz::key, flipped, RenderCacheFile::digestOf (stereo).checksum)
                    && folder.getChildFile ("flipped.rawsample").replaceWithData (damaged.getData(), damaged.getDataSize());
    return ok ? 0 : 1;
}
