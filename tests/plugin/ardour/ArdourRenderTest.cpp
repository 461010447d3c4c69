#include "tests/plugin/BuiltPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int renderTimeoutMilliseconds = 10 * 60 * 1000;
constexpr double expectedSampleRate = 48000.0;
constexpr double expectedSeconds = 3.0;

/** One format as Ardour loads it: the built bundle and the name Ardour finds it by. */
struct ArdourFormat
{
    const char* formatName;
    const char* bundle;
    const char* pluginIdentifier;
};

void PrintTo (const ArdourFormat& format, std::ostream* stream)
{
    *stream << format.formatName;
}

const ArdourFormat ardourFormats[] = {
    { "LV2", vendril::test::built::lv2Bundle, vendril::test::built::lv2Uri },
    { "VST3", vendril::test::built::vst3Bundle, vendril::test::built::productName },
};

/** Ardour, a real third-party host, plays notes into the built plug-in headless and exports the
    master bus (see render-in-ardour). A fresh instance has no loop on any key, so the notes must
    render clean silence: the export proves the host loaded, ran and saved the plug-in's output. */
class ArdourRender : public ::testing::TestWithParam<ArdourFormat>
{
protected:
    juce::File workFolder() const
    {
        return juce::File (VENDRIL_TEST_ARDOUR_WORK_FOLDER).getChildFile (GetParam().formatName);
    }

    /** Runs the render script; returns its output, and fails the test if it does not succeed. */
    juce::String render() const
    {
        juce::ChildProcess script;
        const juce::StringArray command { VENDRIL_TEST_ARDOUR_RENDER_SCRIPT, GetParam().formatName, GetParam().bundle,
                                          GetParam().pluginIdentifier, workFolder().getFullPathName() };
        if (! script.start (command))
        {
            ADD_FAILURE() << "could not start " << VENDRIL_TEST_ARDOUR_RENDER_SCRIPT;
            return {};
        }

        const auto finished = script.waitForProcessToFinish (renderTimeoutMilliseconds);
        if (! finished)
            script.kill();

        const auto output = script.readAllProcessOutput();
        EXPECT_TRUE (finished) << "the render did not finish in time\n"
                               << output;
        EXPECT_EQ (script.getExitCode(), 0u) << output;
        return output;
    }
};

TEST_P (ArdourRender, ExportsWhatTheFreshPluginPlayedForTheNotes)
{
    const auto output = render();
    if (HasFailure())
        return;

    const auto wav = workFolder().getChildFile ("export/render.wav");
    ASSERT_TRUE (wav.existsAsFile()) << output;

    juce::WavAudioFormat wavFormat;
    const std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << wav.getFullPathName() << " is not a WAV file";

    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, expectedSampleRate);
    EXPECT_NEAR ((double) reader->lengthInSamples / expectedSampleRate, expectedSeconds, 0.05);

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));

    // Keys without a loop play nothing; the export's dither adds a couple of 16-bit steps (about
    // 6e-5), far below any sound or stray value (a NaN becomes a full-scale sample in the file).
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_LT (audio.getMagnitude (channel, 0, audio.getNumSamples()), 1.0e-3f) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, ArdourRender, ::testing::ValuesIn (ardourFormats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
