#include "tests/plugin/BuiltPlugin.h"
#include "tests/support/OnsetGrid.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr int renderTimeoutMilliseconds = 10 * 60 * 1000;
constexpr double expectedSampleRate = 48000.0;
constexpr double expectedSeconds = 3.0;
constexpr double sessionBpm = 120.0; // Ardour's tempo for a new session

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

juce::File workFolderOf (const ArdourFormat& format, const char* run)
{
    return juce::File (VENDRIL_TEST_ARDOUR_WORK_FOLDER).getChildFile (format.formatName).getChildFile (run);
}

/** Runs the render script (with the state tool's demo loop when asked) and reads the exported WAV.
    Fails the test, and returns an empty buffer, if any step does not succeed. */
juce::AudioBuffer<float> renderInArdour (const ArdourFormat& format, const juce::File& workFolder, bool withDemoLoop)
{
    juce::ChildProcess script;
    juce::StringArray command { VENDRIL_TEST_ARDOUR_RENDER_SCRIPT, format.formatName, format.bundle,
                                format.pluginIdentifier, workFolder.getFullPathName() };
    if (withDemoLoop)
        command.add (VENDRIL_TEST_STATE_TOOL);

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
    if (! finished || script.getExitCode() != 0)
        return {};

    const auto wav = workFolder.getChildFile ("export/render.wav");
    juce::WavAudioFormat wavFormat;
    const std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << wav.getFullPathName() << " is not a WAV file\n"
                      << output;
        return {};
    }

    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, expectedSampleRate);
    EXPECT_NEAR ((double) reader->lengthInSamples / expectedSampleRate, expectedSeconds, 0.05);

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    EXPECT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    return audio;
}

class ArdourRender : public ::testing::TestWithParam<ArdourFormat>
{
};

/** Ardour, a real third-party host, holds note 36 into the built plug-in headless and exports the
    master bus (see render-in-ardour). A fresh instance has no loop on any key, so the note must
    render clean silence: the export proves the host loaded, ran and saved the plug-in's output. */
TEST_P (ArdourRender, ExportsSilenceForANoteOfTheFreshPlugin)
{
    const auto audio = renderInArdour (GetParam(), workFolderOf (GetParam(), "fresh"), false);
    ASSERT_FALSE (HasFailure());

    // Keys without a loop play nothing; the export's dither adds a couple of 16-bit steps (about
    // 6e-5), far below any sound or stray value (a NaN becomes a full-scale sample in the file).
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_LT (audio.getMagnitude (channel, 0, audio.getNumSamples()), 1.0e-3f) << "channel " << channel;
}

/** The plug-in gets a saved state (the demo library's 96 BPM drum loop on the key of note 36), as
    an LV2 preset or as the VST3 state chunk of its session (see render-in-ardour), and plays it
    from the first beat at the session's tempo: a hi-hat on every eighth note puts one onset within
    2 ms of each eighth of the host's grid, and none elsewhere. Silence, a held tone or a loop at
    its own tempo cannot pass. */
TEST_P (ArdourRender, ALoopFromASavedStatePlaysOnTheHostsBeatGrid)
{
    const auto audio = renderInArdour (GetParam(), workFolderOf (GetParam(), "demo-loop"), true);
    ASSERT_FALSE (HasFailure());

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_GT (audio.getMagnitude (channel, 0, audio.getNumSamples()), 0.05f) << "channel " << channel;

    vendril::test::expectOnsetsOnGrid (audio, expectedSampleRate, 60.0 / sessionBpm / 2.0, 0.002);
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, ArdourRender, ::testing::ValuesIn (ardourFormats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
