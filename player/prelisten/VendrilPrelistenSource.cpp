/*
 * Loads a sample on the calling thread and swaps it into the memory source that is being rendered.
 * loadSample opens the stream, decodes it and passes the result to install, which exchanges buffer
 * and loop flag together. This object owns the buffer, while the base class plays it through a
 * plain pointer.
 */
#include "player/prelisten/VendrilPrelistenSource.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "player/prelisten/PrelistenDecoder.h"
#include "player/sources/sample/SampleFileName.h"

VendrilPrelistenSource::VendrilPrelistenSource (SampleStreamOpener& sampleStreams)
    : streams (sampleStreams), looping (getParameter ("sourceLooping"))
{
    formats.registerBasicFormats();
}

VendrilPrelistenSource::~VendrilPrelistenSource()
{
    // The sample member is destroyed before the base class, so the base must let go of the buffer
    // first.
    setBuffer (nullptr, false);
}

juce::String VendrilPrelistenSource::loadSample (const juce::String& url, const std::function<bool()>& shouldStop)
{
    {
        const juce::ScopedLock hold (urlLock);
        currentUrl = url;
    }

    auto stream = url.isNotEmpty() ? streams.openSampleStream (url) : nullptr;
    if (stream == nullptr)
    {
        install (nullptr, true);
        return {};
    }

    const auto name = url.fromLastOccurrenceOf ("/", false, false);
    auto decoded = PrelistenDecoder::decode (formats, std::move (stream), shouldStop);

    // Returns before install, so the old sample stays, although currentUrl already names the new
    // one.
    if (decoded.outcome == PrelistenDecoder::Outcome::stopped)
        return {};

    const auto error = PrelistenDecoder::describe (decoded.outcome, name);
    if (error.isNotEmpty())
        CategoryLogger ("VendrilPrelistenSource").log (CategoryLogger::warn, error);

    // After a failed decoding the buffer is null, and installing it empties the source.
    install (std::move (decoded.buffer), ! SampleFileName::isSingleShot (name));
    return error;
}

juce::String VendrilPrelistenSource::getCurrentUrl() const
{
    const juce::ScopedLock hold (urlLock);
    return currentUrl;
}

void VendrilPrelistenSource::install (std::unique_ptr<juce::AudioBuffer<float>> decoded, bool loops)
{
    std::unique_ptr<juce::AudioBuffer<float>> previous;
    {
        const juce::ScopedLock hold (getLock());
        looping->getValue()->setFromBool (loops);
        // The old buffer is still owned by sample here, and decoded must be read before the next
        // line moves it away.
        setBuffer (decoded.get(), false);
        previous = std::exchange (sample, std::move (decoded));
    }
    // previous is freed here, after the lock is left.
}
