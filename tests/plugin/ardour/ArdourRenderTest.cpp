#include "tests/plugin/support/BuiltPlugin.h"
#include "tests/support/OnsetGrid.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int renderTimeoutMilliseconds = 10 * 60 * 1000;
constexpr double expectedSampleRate = 48000.0;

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

/** A tempo of the session's map, from a beat (quarter note) on; 4/4 throughout. */
struct SessionTempo
{
    double bpm;
    double fromBeat;
};

/** One export of the session from its start, under its own tempo map. */
struct SessionExport
{
    std::string name;
    std::vector<SessionTempo> tempoMap; // the first from beat 0
    int bars;
    double toleranceSeconds; // of an onset from its hit
};

/** The time of a beat under the map, in seconds. */
double secondsAtBeat (const std::vector<SessionTempo>& tempoMap, double beat)
{
    double seconds = 0.0;
    for (size_t i = 0; i < tempoMap.size() && tempoMap[i].fromBeat < beat; ++i)
    {
        const auto until = i + 1 < tempoMap.size() ? juce::jmin (beat, tempoMap[i + 1].fromBeat) : beat;
        seconds += (until - tempoMap[i].fromBeat) * 60.0 / tempoMap[i].bpm;
    }
    return seconds;
}

double lengthOf (const SessionExport& each)
{
    return secondsAtBeat (each.tempoMap, 4.0 * each.bars);
}

/** The export list as render-in-ardour takes it: "<name>:<BPM>@<beat>[,...]:<seconds>[;...]". */
juce::String describeForArdour (const std::vector<SessionExport>& exports)
{
    juce::StringArray described;
    for (const auto& each : exports)
    {
        juce::StringArray tempos;
        for (const auto& tempo : each.tempoMap)
            tempos.add (juce::String (tempo.bpm) + "@" + juce::String (tempo.fromBeat));
        described.add (juce::String (each.name) + ":" + tempos.joinIntoString (",") + ":" + juce::String (lengthOf (each), 6));
    }
    return described.joinIntoString (";");
}

juce::File workFolderOf (const ArdourFormat& format, const char* run)
{
    return juce::File (VENDRIL_TEST_ARDOUR_WORK_FOLDER).getChildFile (format.formatName).getChildFile (run);
}

/** The exports of one Ardour run by name; empty when the run failed. */
using RenderedExports = std::map<std::string, juce::AudioBuffer<float>>;

/** Reads one export, checking its form against what was asked. Fails the test, and returns an
    empty buffer, if the file is missing or of another form. */
juce::AudioBuffer<float> readExport (const juce::File& wav, const SessionExport& each)
{
    juce::WavAudioFormat wavFormat;
    const std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << wav.getFullPathName() << " is not a WAV file";
        return {};
    }

    EXPECT_EQ (reader->numChannels, 2u) << each.name;
    EXPECT_EQ (reader->sampleRate, expectedSampleRate) << each.name;
    EXPECT_NEAR ((double) reader->lengthInSamples / expectedSampleRate, lengthOf (each), 0.05) << each.name;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    EXPECT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true)) << each.name;
    return audio;
}

/** Runs the render script (with the state tool's loop, "demo" or "click", when one is named) for
    the exports and reads them. Fails the test, and returns no exports, if any step does not
    succeed. */
RenderedExports renderInArdour (const ArdourFormat& format, const juce::File& workFolder, const std::vector<SessionExport>& exports, const char* loop)
{
    juce::ChildProcess script;
    juce::StringArray command { VENDRIL_TEST_ARDOUR_RENDER_SCRIPT, format.formatName, format.bundle,
                                format.pluginIdentifier, workFolder.getFullPathName(), describeForArdour (exports) };
    if (loop != nullptr)
        command.addArray ({ VENDRIL_TEST_STATE_TOOL, loop });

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

    RenderedExports rendered;
    for (const auto& each : exports)
        rendered[each.name] = readExport (workFolder.getChildFile ("export/" + each.name + ".wav"), each);
    return rendered;
}

class ArdourRender : public ::testing::TestWithParam<ArdourFormat>
{
};

/** Ardour, a real third-party host, holds note 36 into the built plug-in headless and exports the
    master bus (see render-in-ardour). A fresh instance has no loop on any key, so the note must
    render clean silence: the export proves the host loaded, ran and saved the plug-in's output. */
TEST_P (ArdourRender, ExportsSilenceForANoteOfTheFreshPlugin)
{
    const SessionExport fresh { "fresh", { { 120.0, 0.0 } }, 1, 0.0 };
    const auto rendered = renderInArdour (GetParam(), workFolderOf (GetParam(), "fresh"), { fresh }, nullptr);
    ASSERT_FALSE (HasFailure());
    const auto& audio = rendered.at (fresh.name);

    // Keys without a loop play nothing; the export's dither adds a couple of 16-bit steps (about
    // 6e-5), far below any sound or stray value (a NaN becomes a full-scale sample in the file).
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        EXPECT_LT (audio.getMagnitude (channel, 0, audio.getNumSamples()), 1.0e-3f) << "channel " << channel;
}

/** The demo loop's session: a saved state (the demo library's 96 BPM drum loop on the key of note
    36, master tempo 120) restored into the plug-in, as an LV2 preset or as the VST3 state chunk of
    its session (see render-in-ardour), in a session whose tempo is 90 BPM already; then the
    session at 140 BPM. Eight bars each, in one Ardour run per format. */
const std::vector<SessionExport>& demoLoopExports()
{
    // The loop is prepared by its "Pro V3" engine for the session's tempo. Compressed to 96/140 of
    // its length, the engine itself puts the hit on the last beat of each bar 2.2 to 2.4 ms early
    // (as in the player alone; played unstretched every hit lands within 0.4 ms): that session
    // allows 2.5 ms until the engine keeps its transients in place, the others 2 ms.
    static const std::vector<SessionExport> exports {
        { "at90", { { 90.0, 0.0 } }, 8, 0.002 },
        { "at140", { { 140.0, 0.0 } }, 8, 0.0025 },
    };
    return exports;
}

/** The beat of the tempo change while rolling: bar 5. */
constexpr double tempoChangeBeat = 16.0;

/** The demo loop's session with a tempo change while the transport rolls: 120 BPM for four bars,
    then 90 BPM (32 bars). Ardour exports free-wheeling, many times faster than real time, and
    tells the plug-in it renders offline: the player then waits for its loop's rendering for the
    new tempo (0.3 to 0.5 s) in the block of the change, so the loop is back at the change (in a
    live session it comes back at the first bar after its rendering). Its first four bars compress
    the 96 BPM loop to 120 BPM, where the "Pro V3" engine puts a few hits up to 2 ms early (as at
    140 BPM above): the export allows 2.5 ms. */
const SessionExport& tempoChangeExport()
{
    static const SessionExport change { "change", { { 120.0, 0.0 }, { 90.0, tempoChangeBeat } }, 36, 0.0025 };
    return change;
}

/** The eighth notes of the export's tempo map in seconds, from 0 up to its end: where the demo
    loop's hi-hat plays at the session's tempo. */
std::vector<double> eighthNotesOf (const SessionExport& each)
{
    std::vector<double> hits;
    for (int eighth = 0; eighth < 8 * each.bars; ++eighth)
        hits.push_back (secondsAtBeat (each.tempoMap, eighth / 2.0));
    return hits;
}

/** Fails the running test unless every expected hit has exactly one onset within the tolerance,
    the median distance of those onsets from their hits is at most the median bound, and there is
    no onset elsewhere. An onset within the tolerance of the audio's end is not judged: the exports
    end on a bar, and the next bar's first hit, a fraction of a millisecond early, may start in the
    export's last samples. Logs the onsets' offsets from their hits, and apart those of the hits
    after splitSeconds when it is given. */
void expectOnsetsOnHits (const juce::AudioBuffer<float>& audio, const std::vector<double>& hits, double toleranceSeconds, double medianBoundSeconds,
                         double splitSeconds = -1.0)
{
    std::vector<int> onsetsNear (hits.size(), 0);
    std::vector<double> offsets, offsetsAfterSplit;
    const auto end = audio.getNumSamples() / expectedSampleRate;
    for (const auto onset : vendril::test::findOnsets (audio, expectedSampleRate))
    {
        const auto at = onset / expectedSampleRate;
        if (at > end - toleranceSeconds)
            continue;

        const auto nearest = std::min_element (hits.begin(), hits.end(), [at] (double a, double b) { return std::abs (a - at) < std::abs (b - at); });
        const auto offset = at - *nearest;
        if (std::abs (offset) <= toleranceSeconds)
        {
            ++onsetsNear[(size_t) (nearest - hits.begin())];
            offsets.push_back (offset);
            if (splitSeconds >= 0.0 && *nearest > splitSeconds)
                offsetsAfterSplit.push_back (offset);
        }
        else
        {
            ADD_FAILURE() << "an onset off the grid at " << at << " s (" << offset * 1000.0 << " ms from the hit at " << *nearest << " s)";
        }
    }

    for (size_t hit = 0; hit < hits.size(); ++hit)
        EXPECT_EQ (onsetsNear[hit], 1) << "onsets at the hit at " << hits[hit] << " s";

    ASSERT_FALSE (offsets.empty());
    std::vector<double> distances;
    for (const auto offset : offsets)
        distances.push_back (std::abs (offset));
    std::sort (offsets.begin(), offsets.end());
    std::sort (distances.begin(), distances.end());
    const auto median = [] (const std::vector<double>& sorted) { return 0.5 * (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]); };
    EXPECT_LE (median (distances), medianBoundSeconds) << "the median distance from the hits";
    std::cout << "onsets on " << offsets.size() << " of " << hits.size() << " hits: median offset " << median (offsets) * 1000.0
              << " ms, from " << offsets.front() * 1000.0 << " to " << offsets.back() * 1000.0 << " ms\n";

    if (! offsetsAfterSplit.empty())
    {
        std::sort (offsetsAfterSplit.begin(), offsetsAfterSplit.end());
        std::cout << "  of them " << offsetsAfterSplit.size() << " after " << splitSeconds << " s: median offset " << median (offsetsAfterSplit) * 1000.0
                  << " ms, from " << offsetsAfterSplit.front() * 1000.0 << " to " << offsetsAfterSplit.back() * 1000.0 << " ms\n";
    }
}

/** The onsets of an export with a tempo change while rolling (see tempoChangeExport): before the
    change one on every eighth note of the old tempo; after it, one on every eighth note of the new
    tempo to the end and none elsewhere. Logs the offsets, those of the hits after the change
    apart. */
void expectTheLoopToFollowTheTempoChange (const juce::AudioBuffer<float>& audio, const SessionExport& each)
{
    const auto changeSeconds = secondsAtBeat (each.tempoMap, tempoChangeBeat);
    std::vector<double> before, after;
    for (const auto onset : vendril::test::findOnsets (audio, expectedSampleRate))
        (onset / expectedSampleRate < changeSeconds + 0.05 ? before : after).push_back (onset / expectedSampleRate);

    ASSERT_FALSE (after.empty()) << "the loop did not come back after the tempo change";
    const auto afterBpm = each.tempoMap.back().bpm;
    const auto eighthsAfter = [&] (double seconds) { return (seconds - changeSeconds) * afterBpm / 30.0; };
    // The hit at the change itself falls among those before it.
    const auto firstEighth = std::round (eighthsAfter (after.front()));
    EXPECT_EQ (firstEighth, 1.0) << "the loop came back " << firstEighth << " eighths after the change, not at it";

    std::vector<double> hits;
    for (int eighth = 0; eighth < (int) (2.0 * tempoChangeBeat); ++eighth)
        hits.push_back (secondsAtBeat (each.tempoMap, eighth / 2.0));
    hits.push_back (changeSeconds);
    for (auto eighth = firstEighth; secondsAtBeat (each.tempoMap, tempoChangeBeat + eighth / 2.0) < lengthOf (each) - 0.05; ++eighth)
        hits.push_back (secondsAtBeat (each.tempoMap, tempoChangeBeat + eighth / 2.0));

    // The export's last 50 ms are left out: an eighth note at its very end may or may not show.
    juce::AudioBuffer<float> checked (audio.getNumChannels(), audio.getNumSamples() - (int) (0.05 * expectedSampleRate));
    for (int channel = 0; channel < checked.getNumChannels(); ++channel)
        checked.copyFrom (channel, 0, audio, channel, 0, checked.getNumSamples());

    expectOnsetsOnHits (checked, hits, each.toleranceSeconds, 0.001, changeSeconds);
}

/** The loop plays from the first beat on the grid of a session whose tempo differs from the one
    the state was saved at, restored while that tempo was known already (90 BPM) and after the
    session's tempo changed (140 BPM): a hi-hat on every eighth note of the session puts one onset
    within 2 ms of each over eight bars, the median within 1 ms, and none elsewhere. Silence, a held
    tone, the loop at the state's tempo or one that drifts from the bar cannot pass.
    The same run then changes from 120 to 90 BPM at bar 5 while the transport rolls and the note
    is held: the loop plays on the 120 BPM grid up to the change, stops there to be rendered for
    90 BPM, which the offline export waits for, and plays on from the change on every eighth note
    of the 90 BPM grid; no onset lands anywhere else. A loop that stays silent, plays the old
    tempo's sample on, or comes back later cannot pass. */
TEST_P (ArdourRender, ALoopFromASavedStatePlaysOnTheHostsBeatGrid)
{
    auto exports = demoLoopExports();
    exports.push_back (tempoChangeExport());
    const auto rendered = renderInArdour (GetParam(), workFolderOf (GetParam(), "demo-loop"), exports, "demo");
    ASSERT_FALSE (HasFailure());

    {
        SCOPED_TRACE (tempoChangeExport().name);
        std::cout << GetParam().formatName << " from 120 to 90 BPM: ";
        expectTheLoopToFollowTheTempoChange (rendered.at (tempoChangeExport().name), tempoChangeExport());
    }

    for (const auto& each : demoLoopExports())
    {
        SCOPED_TRACE (each.name);
        const auto& audio = rendered.at (each.name);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            EXPECT_GT (audio.getMagnitude (channel, 0, audio.getNumSamples()), 0.05f) << "channel " << channel;

        std::cout << GetParam().formatName << " at " << each.tempoMap.front().bpm << " BPM: ";
        expectOnsetsOnHits (audio, eighthNotesOf (each), each.toleranceSeconds, 0.001);
    }
}

/** A loop of the tool's own at 142 BPM, one click on every eighth note, from a state at master
    tempo 120 in sessions at 90, 120 and 140 BPM: each session stretches it (by 142/90 up to
    142/140). Every eighth note of the session has one onset within 2 ms, the median within 1 ms,
    none elsewhere, over eight bars. Logs the offsets per tempo. (It found renderings kept for the
    tempo they began with while the tempo changed during them: each bar's second half off the
    grid.) */
TEST_P (ArdourRender, AClickLoopAt142BpmPlaysOnTheGridOfEachSessionTempo)
{
    static const std::vector<SessionExport> exports {
        { "at90", { { 90.0, 0.0 } }, 8, 0.002 },
        { "at120", { { 120.0, 0.0 } }, 8, 0.002 },
        { "at140", { { 140.0, 0.0 } }, 8, 0.002 },
    };
    const auto rendered = renderInArdour (GetParam(), workFolderOf (GetParam(), "click-loop"), exports, "click");
    ASSERT_FALSE (HasFailure());

    for (const auto& each : exports)
    {
        SCOPED_TRACE (each.name);
        std::cout << GetParam().formatName << ", the 142 BPM clicks at " << each.tempoMap.front().bpm << " BPM: ";
        expectOnsetsOnHits (rendered.at (each.name), eighthNotesOf (each), each.toleranceSeconds, 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltFormats, ArdourRender, ::testing::ValuesIn (ardourFormats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
