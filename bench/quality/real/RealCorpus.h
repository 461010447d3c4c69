#pragma once

#include "bench/quality/real/RealLoop.h"

#include <string>
#include <vector>

namespace vendril::quality
{
/** Reads the recorded corpus the corpus tool wrote: the index "corpus.txt", and per loop its
    description and its 32-bit float WAV file. */
class RealCorpus
{
public:
    /** Every loop of the folder, in the index's order; empty with the reason in `problem` when the
        folder holds no corpus or a file is broken (a broken file is refused whole, never read in
        part). */
    static std::vector<RealLoop> load (const std::string& folder, std::string& problem);

    /** Reads a 44.1 kHz WAV file of 32-bit floats; empty audio and a reason when it is anything
        else or broken. */
    static PlanarAudio readWav (const std::string& path, std::string& problem);
};
} // namespace vendril::quality
