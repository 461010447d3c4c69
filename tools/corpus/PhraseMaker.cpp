/*
 * Turns a built-in table of phrases into audio by way of files: each phrase becomes a MIDI file,
 * an external fluidsynth process renders that to WAV, and the samples are read back into an entry.
 * MIDI events and listed onsets come from the same step positions rounded to ticks, which keeps
 * the ground truth in line with the sound. The intermediate files stay in the scratch folder for
 * the caller to remove.
 */
#include "tools/corpus/PhraseMaker.h"

#include <algorithm>
#include <cmath>

namespace vendril::corpus
{
namespace
{
// A step is a sixteenth note, so it has 480 / 4 = 120 ticks.
constexpr int ticksPerQuarter = 480;
constexpr int ticksPerStep = ticksPerQuarter / 4;

/** Time between two strings of a strum, in sixteenth notes (about 12 ms at 110 BPM). */
constexpr double strumSpreadSteps = 0.09;
} // namespace

PhraseMaker::PhraseMaker (const juce::File& synth, const juce::File& font, const juce::File& scratch)
    : fluidsynth (synth), soundFont (font), scratchFolder (scratch)
{
    // Without registered formats, createReaderFor would find no reader for the rendered WAV.
    formats.registerBasicFormats();
}

std::vector<PhraseMaker::Phrase> PhraseMaker::phrases()
{
    // Programs count from 0 as MIDI sends them, so 33 is the fingered bass that General MIDI lists
    // as 34. Steps run on across bars: in a two-bar phrase, step 16 opens the second bar.
    std::vector<Phrase> list {
        // Fingered electric bass, sharp attacks.
        { "bass-finger-100", 33, 100.0, 2, 1, 0, true, { { 0, 3, 40, 110 }, { 4, 2, 40, 90 }, { 6, 2, 43, 100 }, { 8, 4, 45, 110 }, { 12, 4, 47, 100 }, { 16, 3, 40, 110 }, { 20, 2, 52, 90 }, { 22, 2, 50, 100 }, { 24, 4, 47, 110 }, { 28, 4, 45, 100 } } },
        // Synth bass, short notes with a hard attack, after a little silence.
        { "bass-synth-128", 38, 128.0, 1, 2, 1117, true, { { 0, 2, 36, 120 }, { 3, 1, 36, 100 }, { 4, 2, 39, 120 }, { 7, 1, 41, 100 }, { 8, 3, 43, 120 }, { 12, 2, 41, 110 }, { 14, 2, 39, 100 } } },
        // Plucked: harp notes, each let ring.
        { "pluck-harp-120", 46, 120.0, 1, 2, 509, true, { { 0, 2, 67, 100 }, { 2, 2, 71, 90 }, { 4, 2, 74, 100 }, { 6, 2, 79, 90 }, { 8, 2, 74, 100 }, { 10, 2, 71, 90 }, { 12, 4, 67, 100 } } },
        // Soft attack: a clarinet line opening 40 ms after the loop's start.
        { "clarinet-soft-95", 71, 95.0, 1, 1, 1777, true, { { 0, 4, 62, 70 }, { 4, 4, 65, 80 }, { 8, 4, 69, 80 }, { 12, 4, 67, 75 } } },
        // Drawbar organ line, monophonic, hard attack. (The sound font's square lead beats between
        // detuned oscillators, so no short stretch of a note has one pitch to measure.)
        { "lead-organ-150", 16, 150.0, 2, 2, 0, true, { { 0, 2, 72, 100 }, { 2, 2, 74, 100 }, { 4, 4, 76, 100 }, { 8, 2, 79, 100 }, { 10, 2, 76, 100 }, { 12, 4, 74, 100 }, { 16, 4, 72, 100 }, { 20, 4, 69, 100 }, { 24, 8, 72, 100 } } },
    };

    // Sustained keys: electric piano chords.
    Phrase keys { "keys-epiano-90", 4, 90.0, 2, 2, 2251, false, {} };
    // Four chords, 8 steps apart, fill the 32 steps of two bars. The length of 7.5 releases each
    // chord half a step before the next, so a note they share, such as 60, is struck anew.
    const std::vector<std::vector<int>> keyChords { { 57, 60, 64, 67 }, { 53, 57, 60, 64 }, { 55, 59, 62, 65 }, { 52, 55, 59, 64 } };
    for (size_t i = 0; i < keyChords.size(); ++i)
        for (const int note : keyChords[i])
            keys.notes.push_back ({ static_cast<double> (i) * 8.0, 7.5, note, 85 });
    list.push_back (keys);

    // String pad: slow attack, long chords.
    Phrase pad { "pad-strings-85", 48, 85.0, 2, 2, 887, false, {} };
    // The first chord ends on the very tick where the second starts. Note 64 is in both; its
    // note-off is added first and addEvent keeps the order of events at equal times, so it does
    // not silence the new note.
    const std::vector<std::vector<int>> padChords { { 48, 55, 64, 67 }, { 45, 52, 60, 64 } };
    for (size_t i = 0; i < padChords.size(); ++i)
        for (const int note : padChords[i])
            pad.notes.push_back ({ static_cast<double> (i) * 16.0, 16.0, note, 80 });
    list.push_back (pad);

    // Strummed steel guitar: down and up strums.
    Phrase guitar { "guitar-strum-110", 25, 110.0, 2, 2, 313, false, {} };
    const std::vector<int> g { 43, 47, 50, 55, 59, 67 }, c { 48, 52, 55, 60, 64 }, d { 50, 57, 62, 66 };
    const std::vector<std::pair<const std::vector<int>*, double>> pattern { { &g, 0 }, { &g, 3 }, { &g, 6 }, { &c, 8 }, { &c, 11 }, { &d, 16 }, { &d, 19 }, { &d, 22 }, { &g, 24 }, { &g, 27 } };
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        // Down strums (low string first) on the beat and loud, up strums between and softer.
        auto chord = *pattern[i].first;
        const bool down = i % 2 == 0;
        // The chord is a copy, so reversing it leaves the shared voicing intact for later strums.
        if (! down)
            std::reverse (chord.begin(), chord.end());
        // Strings start in the order struck: the last of G's six comes 5 * 0.09 = 0.45 steps after
        // the first, which is 54 ticks.
        for (size_t k = 0; k < chord.size(); ++k)
            guitar.notes.push_back ({ pattern[i].second + static_cast<double> (k) * strumSpreadSteps, 2.5, chord[k], down ? 105 : 75 });
    }
    list.push_back (guitar);
    return list;
}

bool PhraseMaker::render (const Phrase& phrase, CorpusEntry& entry, juce::String& problem)
{
    // The notes, then silence to the end of the bars and one bar more so release tails render.
    juce::MidiMessageSequence track;
    // MIDI gives tempo in whole microseconds per quarter note: 110 BPM becomes 545455. The
    // rounding adds up to a few microseconds over two bars, less than one frame.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (std::lround (60.0e6 / phrase.tempo))), 0.0);
    track.addEvent (juce::MidiMessage::programChange (1, phrase.program), 0.0);
    for (const auto& note : phrase.notes)
    {
        const double on = std::round (note.step * ticksPerStep);
        const double off = std::round ((note.step + note.length) * ticksPerStep);
        track.addEvent (juce::MidiMessage::noteOn (1, note.midiNote, static_cast<juce::uint8> (note.velocity)), on);
        track.addEvent (juce::MidiMessage::noteOff (1, note.midiNote), off);
    }
    // Two bars end at tick 3840, while this event lies at 5760.
    const double endTick = (phrase.bars + 1) * 16.0 * ticksPerStep;
    track.addEvent (juce::MidiMessage::endOfTrack(), endTick);
    // Where a note is struck again before its release, this also inserts a note-off at the second
    // strike. The guitar needs it: note 55 of the strum at step 6 lasts until 8.77, but the C
    // chord strikes it at 8.18.
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);
    const auto midiFile = scratchFolder.getChildFile (juce::String (phrase.name) + ".mid");
    const auto wavFile = scratchFolder.getChildFile (juce::String (phrase.name) + ".wav");
    // A FileOutputStream appends to an existing file, so an old MIDI file must go first. An old
    // WAV could pass for the new rendering.
    midiFile.deleteFile();
    wavFile.deleteFile();
    {
        // The enclosing block closes the stream, and so flushes it, before fluidsynth opens the
        // file.
        juce::FileOutputStream stream (midiFile);
        if (! stream.openedOk() || ! midi.writeTo (stream, 0))
        {
            problem = "cannot write " + midiFile.getFullPathName();
            return false;
        }
    }

    juce::ChildProcess process;
    // With -n and -i fluidsynth opens neither a MIDI input nor a shell, so it exits when the file
    // is done; -F sends the sound to a file instead of an audio device.
    const juce::StringArray command { fluidsynth.getFullPathName(), "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "0.5",
                                      "-r", "44100", "-T", "wav", "-O", "float", "-F", wavFile.getFullPathName(),
                                      soundFont.getFullPathName(), midiFile.getFullPathName() };
    if (! process.start (command) || ! process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
    {
        problem = "fluidsynth failed on " + midiFile.getFullPathName() + ": " + process.readAllProcessOutput();
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavFile));
    // Nothing is resampled here, and all positions below assume 44100 frames per second.
    if (reader == nullptr || reader->sampleRate != 44100.0)
    {
        problem = "fluidsynth wrote no readable 44.1 kHz file for " + juce::String (phrase.name);
        return false;
    }

    // At 100 BPM a step is 6615 frames, and two bars are 32 * 6615 = 211680. Rounding only the
    // total keeps fractions of a frame from adding up.
    const double stepFrames = 44100.0 * 60.0 / phrase.tempo / 4.0;
    const auto bodyFrames = static_cast<int> (std::lround (stepFrames * 16.0 * phrase.bars));
    juce::AudioBuffer<float> rendered (static_cast<int> (reader->numChannels), bodyFrames);
    // A new buffer is uninitialised, and a file shorter than the bars fills only part of it; the
    // rest has to be silent.
    rendered.clear();
    reader->read (&rendered, 0, static_cast<int> (std::min<juce::int64> (bodyFrames, reader->lengthInSamples)), 0, true, true);

    entry.name = phrase.name;
    entry.kind = "phrase";
    entry.tempo = phrase.tempo;
    entry.bars = phrase.bars;
    entry.audio.setSize (phrase.channels, static_cast<int> (phrase.leadFrames) + bodyFrames);
    entry.audio.clear();
    for (int ch = 0; ch < phrase.channels; ++ch)
    {
        // Mono output is the average of the rendered channels: with two, each is added at gain
        // 0.5.
        if (phrase.channels == 1)
        {
            for (int source = 0; source < rendered.getNumChannels(); ++source)
                entry.audio.addFrom (0, static_cast<int> (phrase.leadFrames), rendered, source, 0, bodyFrames,
                                     1.0f / static_cast<float> (rendered.getNumChannels()));
            break;
        }
        entry.audio.copyFrom (ch, static_cast<int> (phrase.leadFrames), rendered, std::min (ch, rendered.getNumChannels() - 1), 0, bodyFrames);
    }

    // Note-on positions as the MIDI file places them; the synthesiser starts each one within
    // its 64-frame processing block.
    for (const auto& note : phrase.notes)
    {
        // Repeats the rounding used for the MIDI events. The second string of a strum at 110 BPM
        // sits at 10.8, so tick 11, which is 551 frames; after a lead of 313 its onset is 864.
        const auto start = phrase.leadFrames + std::lround (std::round (note.step * ticksPerStep) / ticksPerStep * stepFrames);
        const auto end = phrase.leadFrames + std::lround (std::round ((note.step + note.length) * ticksPerStep) / ticksPerStep * stepFrames);
        entry.onsets.push_back (start);
        if (phrase.monophonic)
            entry.notes.push_back ({ start, std::min<long> (end, entry.audio.getNumSamples()), note.midiNote });
    }
    // The notes of a block chord share one frame and count as one onset, so the 16 notes of the
    // electric piano give 4. Sorting comes first because unique drops only neighbouring
    // duplicates.
    std::sort (entry.onsets.begin(), entry.onsets.end());
    entry.onsets.erase (std::unique (entry.onsets.begin(), entry.onsets.end()), entry.onsets.end());
    return true;
}

std::vector<CorpusEntry> PhraseMaker::makePhrases (juce::String& problem)
{
    std::vector<CorpusEntry> entries;
    for (const auto& phrase : phrases())
    {
        // Each phrase needs a fresh entry, as render appends to its onsets and notes without
        // clearing them.
        CorpusEntry entry;
        if (! render (phrase, entry, problem))
            return {};
        entries.push_back (std::move (entry));
    }
    return entries;
}
} // namespace vendril::corpus
