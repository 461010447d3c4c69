/*
 * Turns an encoded stream into a stereo float buffer, or into an outcome that says why there is
 * none. decode checks the reader's header values, holds the length against maxFrames, then fills
 * the buffer piece by piece, asking before each piece whether to go on. Failures travel as
 * outcomes rather than exceptions, and describe turns them into text for the user.
 */
#include "player/prelisten/PrelistenDecoder.h"

#include "player/settings/PlayerLimits.h"

namespace PrelistenDecoder
{
juce::int64 maxFrames (double fileRate) noexcept
{
    // Written as a negation so that a NaN rate also gives 0.
    if (! (fileRate > 0.0))
        return 0;

    return static_cast<juce::int64> (PlayerLimits::prelistenMaxSeconds * juce::jmin (fileRate, PlayerLimits::prelistenMaxCountedRate));
}

Result decode (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
               const std::function<bool()>& shouldStop) noexcept
{
    try
    {
        if (stream == nullptr)
            return {};

        // The reader takes over the stream and frees it with itself, on the early returns too.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
        if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples < 0 || ! (reader->sampleRate > 0.0))
            return {};

        if (reader->lengthInSamples > maxFrames (reader->sampleRate))
            return { Outcome::tooLong, nullptr };

        // Below maxFrames, so well inside the int range of a buffer.
        const int length = static_cast<int> (reader->lengthInSamples);
        auto buffer = std::make_unique<juce::AudioBuffer<float>> (2, length);

        for (int start = 0; start < length; start += PlayerLimits::prelistenDecodeFrames)
        {
            // An empty function counts as never stopping. A file of length 0 skips the loop and
            // comes back as decoded with an empty buffer.
            if (shouldStop && shouldStop())
                return { Outcome::stopped, nullptr };

            // Reading both of the reader's first two channels into a stereo buffer copies a mono
            // file's channel into the second one.
            const int count = juce::jmin (PlayerLimits::prelistenDecodeFrames, length - start);
            // start is the offset in both the buffer and the file, so the pieces join without gaps
            // and overwrite the whole uninitialised buffer.
            if (! reader->read (buffer.get(), start, count, start, true, true))
                return {};
        }

        return { Outcome::decoded, std::move (buffer) };
    }
    catch (const std::bad_alloc&)
    {
        return { Outcome::outOfMemory, nullptr };
    }
    catch (...)
    {
        return {};
    }
}

juce::String describe (Outcome outcome, const juce::String& name)
{
    switch (outcome)
    {
        case Outcome::unreadable:
            return "The sample could not be read: " + name + ".";
        case Outcome::tooLong:
            return "The sample is too long to prelisten (more than " + juce::String (juce::roundToInt (PlayerLimits::prelistenMaxSeconds / 60.0))
                   + " minutes): " + name + ".";
        case Outcome::outOfMemory:
            return "There is not enough memory to prelisten " + name + ".";
        case Outcome::decoded:
        case Outcome::stopped:
            break;
    }

    return {};
}
} // namespace PrelistenDecoder
