#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** Decodes a whole sample into memory for the prelisten and refuses what it cannot hold. */
namespace PrelistenDecoder
{
enum class Outcome
{
    decoded,
    unreadable, // no format reads the stream, or its reader failed
    tooLong, // longer than PlayerLimits::prelistenMaxSeconds
    outOfMemory,
    stopped // the caller asked to stop before the end
};

struct Result
{
    Outcome outcome = Outcome::unreadable;
    std::unique_ptr<juce::AudioBuffer<float>> buffer; // only when decoded
};

/** The most frames decoded of a file at this rate: PlayerLimits::prelistenMaxSeconds at the rate,
    counted at most PlayerLimits::prelistenMaxCountedRate; 0 for a rate that is not positive. */
juce::int64 maxFrames (double fileRate) noexcept;

/** Reads the stream with the first of the formats that takes it into a new buffer of two
    channels: a mono file plays on both, a file of more channels gives its first two. The length
    the header claims is checked against maxFrames before the buffer is made. Decodes in pieces of
    PlayerLimits::prelistenDecodeFrames and gives up (stopped) when shouldStop says so between two
    pieces. A WAV file cut short decodes as what it holds followed by silence up to its header's
    length. Never throws: a failed allocation gives outOfMemory, any other exception unreadable.
    Allocates and reads; never on the audio thread. */
Result decode (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
               const std::function<bool()>& shouldStop) noexcept;

/** The text that tells the user why the sample of that name does not play; empty for decoded
    and stopped. */
juce::String describe (Outcome outcome, const juce::String& name);
} // namespace PrelistenDecoder
