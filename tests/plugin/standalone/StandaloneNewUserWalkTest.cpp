#include "tests/support/OnsetGrid.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int walkTimeoutMilliseconds = 4 * 60 * 1000;
constexpr double jackSampleRate = 48000.0; // the script's JACK server
constexpr double silentBeforeKeySeconds = 0.5; // the key plays a second or more into a recording
constexpr double masterBpm = 120.0; // the first start's master tempo
// Key 12 holds the demo's 128 BPM loop of eight beats, one note on every eighth, played at the
// master tempo.
constexpr double loopSeconds = 8 * 60.0 / masterBpm;
constexpr double eighthSeconds = 60.0 / masterBpm / 2.0;

float decibelsOf (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    return juce::Decibels::gainToDecibels (audio.getRMSLevel (channel, start, length), -200.0f);
}

/** Runs the walk script under the virtual display; fails the test unless it succeeds. */
void runWalk (const juce::File& folder)
{
    juce::ChildProcess script;
    const juce::StringArray command { VENDRIL_TEST_WITH_DISPLAY, VENDRIL_TEST_NEW_USER_WALK_SCRIPT, VENDRIL_TEST_STANDALONE_BINARY,
                                      folder.getFullPathName() };
    ASSERT_TRUE (script.start (command)) << "could not start " << VENDRIL_TEST_NEW_USER_WALK_SCRIPT;
    const auto finished = script.waitForProcessToFinish (walkTimeoutMilliseconds);
    if (! finished)
        script.kill();

    const auto output = script.readAllProcessOutput();
    ASSERT_TRUE (finished) << "the walk did not finish in time\n"
                           << output;
    ASSERT_EQ (script.getExitCode(), 0u) << output;
}

juce::AudioBuffer<float> readRecording (const juce::File& wav)
{
    juce::WavAudioFormat wavFormat;
    const std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << wav.getFullPathName() << " is not a WAV file";
        return {};
    }

    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, jackSampleRate);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    EXPECT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    return audio;
}

/** Over one loop length from the first onset, every onset lies within the tolerance of the grid
    that starts there (first, first + spacing, ...), and at three quarters of the grid points or
    more an attack rises above the onset finder's threshold. Points are judged by the rise at every
    start sample near them, not by the finder's fixed windows: the loop's softer note changes,
    smoothed by the time stretch, pass those or not depending on where they fall (7 to 13 of 16
    points between recordings of the same loop), while the rise near each point is the same in
    every recording (15 of 16 pass; the loop played 128/120 times faster or slower: 1 or 2). A
    loop at another tempo, a lost period (10.7 ms) or a held tone cannot pass. */
void expectOnsetsOnTheGrid (const juce::AudioBuffer<float>& audio, const std::vector<int>& onsets, int loopLength, double spacingSeconds,
                            double toleranceSeconds)
{
    const auto spacing = spacingSeconds * jackSampleRate, tolerance = toleranceSeconds * jackSampleRate;
    for (const auto onset : onsets)
    {
        const auto offset = onset - onsets.front();
        if (offset >= loopLength)
            break;

        const auto nearest = std::lround (offset / spacing);
        EXPECT_LE (std::abs (offset - (double) nearest * spacing), tolerance) << "an onset off the grid at " << offset / jackSampleRate << " s into the loop";
    }

    const auto points = (int) (loopLength / spacing);
    int pointsWithAttacks = 0;
    juce::String jumps;
    for (int point = 0; point < points; ++point)
    {
        const auto jump = vendril::test::onsetJumpNear (audio, jackSampleRate, onsets.front() + juce::roundToInt (point * spacing), toleranceSeconds);
        jumps << juce::String (jump, 1) << " ";
        pointsWithAttacks += jump > vendril::test::onsetJump ? 1 : 0;
    }
    EXPECT_GE (4 * pointsWithAttacks, 3 * points) << pointsWithAttacks << " of " << points << " grid points have an attack; rises: " << jumps;
}

/** A recording of the Standalone's JACK outputs, made while the server lost no cycle, is silent
    before the key plays, then holds the loop: above -40 dBFS over one loop length from its first
    onset, with its onsets within 2 ms of the eighths of the master tempo. */
void expectLoopHeardOnItsGrid (const juce::File& wav)
{
    EXPECT_EQ (wav.withFileExtension ("wav.xruns").loadFileAsString().trim(), "0") << "the JACK server lost cycles in every attempt";

    auto audio = readRecording (wav);
    ASSERT_GT (audio.getNumSamples(), 0);

    const auto silentSamples = juce::roundToInt (silentBeforeKeySeconds * jackSampleRate);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_LT (decibelsOf (audio, channel, 0, silentSamples), -60.0f) << "channel " << channel << " sounds before the key plays";

    const auto onsets = vendril::test::findOnsets (audio, jackSampleRate);
    ASSERT_FALSE (onsets.empty()) << "the recording holds no onset";
    const auto length = juce::roundToInt (loopSeconds * jackSampleRate);
    ASSERT_LE (onsets.front() + length, audio.getNumSamples()) << "the loop starts " << onsets.front() / jackSampleRate << " s into the recording, too late";

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_GT (decibelsOf (audio, channel, onsets.front(), length), -40.0f) << "channel " << channel;

    expectOnsetsOnTheGrid (audio, onsets, length, eighthSeconds, 0.002);
}

/** A new user's first session with the Standalone on a JACK server with its dummy driver, driven
    with xdotool (check-new-user-walk): the first start, the browser, the "BPM" filter, the
    prelisten, the loop dropped onto key 12, then key 12 held with the mouse and by note 48 from a
    JACK MIDI sequencer, each time showing its playing colour. Both recordings hold the loop on
    its grid: silence, the prelisten left playing, or the loop at its own tempo (128 BPM) cannot
    pass. */
TEST (StandaloneNewUserWalk, FromTheFirstStartToAKeyHeardOnJack)
{
    const juce::File folder (VENDRIL_TEST_NEW_USER_WALK_FOLDER);
    runWalk (folder);
    ASSERT_FALSE (HasFailure());

    for (const auto* recording : { "6-key-12-mouse.wav", "7-key-12-midi.wav" })
    {
        SCOPED_TRACE (recording);
        expectLoopHeardOnItsGrid (folder.getChildFile (recording));
    }
}
} // namespace
