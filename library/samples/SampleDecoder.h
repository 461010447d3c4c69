#pragma once

#include "library/samples/SampleAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Decoded audio at the engine rate, or why there is none. */
struct DecodedAudio
{
    int result = 0; // a SampleJobResult code
    juce::String errorText; // empty on success
    SampleAudio audio;
};

/** Decodes WAV, AIFF, FLAC and Ogg Vorbis audio into floats at the engine rate
    (LibraryLimits::engineSampleRate; other rates go through the sinc resampler). Audio of more
    than LibraryLimits::maxSampleChannels channels, or more than LibraryLimits::maxSampleValues
    samples over all channels before or after the rate conversion, is refused before its buffer
    is allocated. One thread at a time (the preparation thread). */
class SampleDecoder
{
public:
    SampleDecoder();

    /** Decodes the stream; name (the sample URL) goes into the error texts. */
    DecodedAudio decode (std::unique_ptr<juce::InputStream> stream, const juce::String& name);

    /** Decodes what the reader reads. */
    static DecodedAudio decode (juce::AudioFormatReader& reader, const juce::String& name);

    /** The audio converted from rate to the engine rate: round (n × 44100 / rate) samples; audio
        of no channels when the resampler cannot convert from that rate. Allocates. */
    static SampleAudio convertToEngineRate (const juce::AudioBuffer<float>& audio, double rate);

    /** Samples per channel that converting n samples from rate gives. */
    static juce::int64 convertedLength (juce::int64 samples, double rate);

private:
    juce::AudioFormatManager formats;
};
