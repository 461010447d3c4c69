#pragma once

#include "framework/audio/MemoryAudioSource.h"
#include "player/prelisten/SampleStreamOpener.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** The sample the browser prelistens, decoded whole and played from memory: looping, unless the
    name after the URL's last "/" marks a single shot ("_s_"), which plays once.

    Threads: loadSample runs on the prelisten loader thread while the audio thread renders. It
    decodes outside any lock and exchanges only the buffer (with "sourceLooping") under the memory
    source's lock, which every block holds; the old buffer is freed after the lock is left, so a
    block never waits for a large free. */
class VendrilPrelistenSource : public hrbControllableAudio::MemoryAudioSource
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilPrelistenSource>;

    /** Registers JUCE's basic formats; the streams come from the opener, which must outlive the
        source. */
    explicit VendrilPrelistenSource (SampleStreamOpener& streams);
    ~VendrilPrelistenSource() override;

    /** Replaces the sample with the one at url and plays it from its first sample. An empty URL,
        one that cannot be opened, and one that cannot be decoded (PrelistenDecoder) leave the
        source empty: silent, "totalLength" 0. Returns the text that tells the user why the sample
        does not play (also logged), empty when it plays or could not be opened. When shouldStop
        ends the decoding early the source keeps what it played. Allocates and reads. */
    juce::String loadSample (const juce::String& url, const std::function<bool()>& shouldStop = {});

    /** The URL last asked for. Any thread but the audio thread. */
    juce::String getCurrentUrl() const;

private:
    void install (std::unique_ptr<juce::AudioBuffer<float>> decoded, bool loops);

    SampleStreamOpener& streams;
    juce::AudioFormatManager formats;
    hrbControllableAPI::ParameterPtr looping;
    std::unique_ptr<juce::AudioBuffer<float>> sample; // the buffer being played; loader thread only

    mutable juce::CriticalSection urlLock;
    juce::String currentUrl; // guarded by urlLock
};
