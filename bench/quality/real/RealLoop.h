#pragma once

#include "bench/quality/PlanarAudio.h"

#include <string>
#include <vector>

namespace vendril::quality
{
/** One loop of the recorded corpus as the corpus tool described it (tools/corpus). Positions are
    frames from the loop's start. */
struct RealLoop
{
    struct Note
    {
        long start = 0;
        long end = 0;
        int midiNote = 60;
    };

    std::string name;
    /** "drums", "phrase" or "recording". */
    std::string kind;
    double tempo = 0.0;
    int bars = 0;
    PlanarAudio audio;
    /** Where the sequencer placed the hits and notes; empty for a recording. */
    std::vector<long> truthOnsets;
    /** The notes of a monophonic phrase, each with its nominal pitch. */
    std::vector<Note> notes;
};
} // namespace vendril::quality
