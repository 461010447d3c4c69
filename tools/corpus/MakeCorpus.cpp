/*
 * Runs three makers in turn, for drum loops, synthesised phrases and recordings, and gathers what
 * they return in one list in memory, which a single writer then stores in the output folder. A
 * maker whose material is absent only causes a message on stderr, so the list may come out
 * shorter. The scratch folder has to exist before the phrases are rendered, and it is removed
 * before the writer starts.
 */
#include "tools/corpus/CorpusWriter.h"
#include "tools/corpus/DrumLoopMaker.h"
#include "tools/corpus/PhraseMaker.h"
#include "tools/corpus/RecordingMaker.h"

#include <iostream>

// vendril_make_corpus FOLDER [DRUMKITS SOUNDFONT FLUIDSYNTH SOUNDS]: writes the recorded corpus of
// the quality bench into FOLDER. The defaults are where Debian installs hydrogen-data and
// hydrogen-drumkits, timgm6mb-soundfont, fluidsynth and alsa-utils. What a missing package would
// provide is left out with a message; the exit status is 1 only when a file cannot be written.
int main (int argc, char** argv)
{
    // The four source paths are given together or not at all: argc is 2 for the folder alone and 6
    // with all of them.
    if (argc != 2 && argc != 6)
    {
        std::cerr << "usage: vendril_make_corpus FOLDER [DRUMKITS SOUNDFONT FLUIDSYNTH SOUNDS]\n";
        return 2;
    }
    // A relative path is resolved against the current directory; an absolute one, such as the
    // defaults, replaces it.
    const auto argument = [argc, argv] (int index, const char* fallback) {
        return juce::File::getCurrentWorkingDirectory().getChildFile (index < argc ? argv[index] : fallback);
    };
    const auto folder = argument (1, "");
    const auto drumkits = argument (2, "/usr/share/hydrogen/data/drumkits");
    const auto soundFont = argument (3, "/usr/share/sounds/sf2/TimGM6mb.sf2");
    const auto fluidsynth = argument (4, "/usr/bin/fluidsynth");
    const auto sounds = argument (5, "/usr/share/sounds/alsa");

    const auto scratch = folder.getChildFile ("scratch");
    if (! scratch.createDirectory())
    {
        std::cerr << "cannot create " << scratch.getFullPathName() << "\n";
        return 1;
    }

    std::vector<vendril::corpus::CorpusEntry> entries;
    const auto take = [&entries] (std::vector<vendril::corpus::CorpusEntry> more) {
        for (auto& entry : more)
            entries.push_back (std::move (entry));
    };

    juce::StringArray missing;
    take (vendril::corpus::DrumLoopMaker (drumkits).makeLoops (missing));
    if (! missing.isEmpty())
        std::cerr << "drum kits missing (hydrogen-data, hydrogen-drumkits): " << missing.joinIntoString (", ") << "\n";

    if (! fluidsynth.existsAsFile() || ! soundFont.existsAsFile())
        std::cerr << "pitched phrases left out: " << fluidsynth.getFullPathName() << " or " << soundFont.getFullPathName()
                  << " is missing (fluidsynth, timgm6mb-soundfont)\n";
    else
    {
        juce::String problem;
        take (vendril::corpus::PhraseMaker (fluidsynth, soundFont, scratch).makePhrases (problem));
        if (problem.isNotEmpty())
            std::cerr << "pitched phrases left out: " << problem << "\n";
    }

    // The list still holds the missing kits, which would otherwise be reported again as
    // recordings.
    missing.clear();
    take (vendril::corpus::RecordingMaker (sounds).makeRecordings (missing));
    if (! missing.isEmpty())
        std::cerr << "recordings missing (alsa-utils): " << missing.joinIntoString (", ") << "\n";

    // The phrases' audio is in memory by now, so their MIDI and WAV files are no longer needed.
    scratch.deleteRecursively();
    vendril::corpus::CorpusWriter writer (folder);
    for (auto& entry : entries)
        if (! writer.write (std::move (entry)))
            return 1;
    if (! writer.finish())
    {
        std::cerr << "cannot write the index in " << folder.getFullPathName() << "\n";
        return 1;
    }
    // The entries have been moved from, but the vector keeps its size, so the count still holds.
    std::cout << entries.size() << " loops in " << folder.getFullPathName() << "\n";
    return 0;
}
