/*
 * Turns a stream into float audio at the engine rate in stages: find a reader, check its shape
 * against the limits, read everything, and convert when the rate differs. Each stage that fails
 * ends the decode with a result code and a text naming the sample. The conversion feeds the
 * resampler blocks of interleaved frames and writes its output back into separate channels, until
 * the length computed beforehand is reached.
 */
#include "library/samples/SampleDecoder.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/resample/CResampleBase.h"
#include "dsp/stretch/resample/ResamplerFactory.h"
#include "library/LibraryLimits.h"
#include "library/samples/SamplePreparationJob.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int resampleQuality = 3;
constexpr int resampleBlockFrames = 4096;

// The resampler passes the signal at 0.99 of its level; conversion gives it back in full.
constexpr float resamplerGain = 0.99f;

DecodedAudio failure (int result, const juce::String& text)
{
    return { result, text, {} };
}

bool fitsTheCap (juce::int64 channels, juce::int64 samples)
{
    // Dividing the limit avoids the overflow that channels × samples could cause; channels must be
    // above zero. With a limit of 10 and 3 channels, 10 / 3 = 3 samples per channel fit.
    return samples <= LibraryLimits::maxSampleValues / channels;
}
} // namespace

SampleDecoder::SampleDecoder()
{
    formats.registerBasicFormats();
}

DecodedAudio SampleDecoder::decode (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    if (stream == nullptr)
        return failure (SampleJobResult::notFound, "The sample could not be found: " + name);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return failure (SampleJobResult::notFound, "The file is not audio the player can read: " + name);

    return decode (*reader, name);
}

DecodedAudio SampleDecoder::decode (juce::AudioFormatReader& reader, const juce::String& name)
{
    const auto channels = static_cast<juce::int64> (reader.numChannels);
    const auto samples = reader.lengthInSamples;
    if (channels <= 0)
        return failure (SampleJobResult::noChannels, "The audio has no channels: " + name);
    if (samples <= 0)
        return failure (SampleJobResult::noSamples, "The audio has no samples: " + name);
    // Written as a negation so that NaN is refused as well; convertedLength divides by this rate.
    if (! (reader.sampleRate > 0.0))
        return failure (SampleJobResult::notFound, "The file is not audio the player can read: " + name);
    // Both lengths are checked because a low rate grows: 1000 samples at 22050 Hz become 2000.
    if (channels > LibraryLimits::maxSampleChannels || ! fitsTheCap (channels, samples)
        || ! fitsTheCap (channels, convertedLength (samples, reader.sampleRate)))
        return failure (SampleJobResult::tooLarge, "The sample is too long or has too many channels: " + name);

    SampleAudio audio (static_cast<int> (channels), static_cast<int> (samples));
    if (! reader.read (&audio.getBuffer(), 0, static_cast<int> (samples), 0, true, true))
        return failure (SampleJobResult::notFound, "The file is not audio the player can read: " + name);

    if (reader.sampleRate != LibraryLimits::engineSampleRate)
    {
        // The old audio is released by the assignment, after the conversion has read it, so both
        // exist for a while.
        audio = convertToEngineRate (audio.getBuffer(), reader.sampleRate);
        if (audio.getBuffer().getNumChannels() == 0)
            return failure (SampleJobResult::notFound, "The sample rate of the audio is not supported: " + name);
    }

    return { SampleJobResult::done, {}, std::move (audio) };
}

juce::int64 SampleDecoder::convertedLength (juce::int64 samples, double rate)
{
    // 1000 samples at 48000 Hz give 918.75, rounded to 919.
    return static_cast<juce::int64> (std::llround (static_cast<double> (samples) * LibraryLimits::engineSampleRate / rate));
}

SampleAudio SampleDecoder::convertToEngineRate (const juce::AudioBuffer<float>& audio, double rate)
{
    const int channels = audio.getNumChannels();
    const int inputLength = audio.getNumSamples();
    const int outputLength = static_cast<int> (convertedLength (inputLength, rate));
    SampleAudio converted (channels, outputLength);

    CResampleBase* resampler = nullptr;
    const int status = createResampler (&resampler, resampleFloatType, resampleQuality, resampleBlockFrames, channels);
    if (status == DspStatus::outOfMemory)
        throw std::bad_alloc();
    // Frees the resampler on each of the returns below.
    const std::unique_ptr<CResampleBase> owner (resampler);

    const auto x = static_cast<float> (rate);
    const auto y = static_cast<float> (LibraryLimits::engineSampleRate);
    // y / x is output rate over input rate; 96000 Hz gives about 0.46. The empty audio returned
    // here is what decode recognises as an unsupported rate.
    if (resampler == nullptr || y / x < resampler->getMinRatio())
        return {};
    std::vector<float> in (static_cast<size_t> (resampleBlockFrames * channels));
    std::vector<float> out (static_cast<size_t> (resampler->getMaxOutputFrames (resampleBlockFrames, x, y) * channels));

    // After the input, silence pushes the held-back look-ahead through until every output exists.
    int read = 0, written = 0;
    while (written < outputLength)
    {
        // An input of 10000 frames goes in as 4096, 4096 and 1808; after that frames is 0 and full
        // blocks of silence follow.
        const int frames = std::min (resampleBlockFrames, std::max (inputLength - read, 0));
        const int block = frames > 0 ? frames : resampleBlockFrames;
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < channels; ++c)
                in[static_cast<size_t> (i * channels + c)] = i < frames ? audio.getSample (c, read + i) : 0.0f;
        read += frames;

        const int produced = resampler->process (in.data(), out.data(), x, y, channels, block);
        if (produced < 0)
            return {};

        // The last block may yield more than is wanted: with 9188 outputs due and 9000 written,
        // only 188 are kept.
        const int kept = std::min (produced, outputLength - written);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kept; ++i)
                converted.getBuffer().setSample (c, written + i, out[static_cast<size_t> (i * channels + c)] / resamplerGain);
        written += kept;
    }

    return converted;
}
