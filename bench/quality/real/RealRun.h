#pragma once

#include "bench/quality/EngineCatalogue.h"
#include "bench/quality/real/RealSetting.h"

#include <optional>
#include <string>
#include <vector>

namespace vendril::quality
{
/** The run over the recorded corpus (--real): every engine asked for over every loop and setting,
    a line each, then the summary; with a check, the goals' verdicts for the one engine. */
class RealRun
{
public:
    /** Exit status when the corpus is missing: the run is skipped, not failed. */
    static constexpr int exitSkipped = 77;

    struct Options
    {
        std::string corpusFolder;
        /** Empty: the catalogue's engines and peers, without the bench's own test engines. */
        std::vector<std::string> engines;
        std::optional<std::string> checkEngine;
        /** Empty: every loop (or the quick subset's). */
        std::vector<std::string> loops;
        /** Given: only this setting. */
        std::optional<RealSetting> setting;
        /** The quick subset: a few loops that show each known fault, four settings. */
        bool quick = false;
        /** Not empty: every output is also written there as a WAV file. */
        std::string dumpFolder;
        /** Each row is followed by its matched onsets and their offsets. */
        bool listOnsets = false;
    };

    /** Loops of the quick subset: a drum-machine kick at the loop's start, a hi-hat after silence,
        a soft synth note after silence, a fast loop with rolls. */
    static std::vector<std::string> quickLoops();

    /** Runs and prints; returns EXIT_SUCCESS, 1 when a check fails, exitSkipped without a corpus
        and 2 for a request that names nothing to run. */
    static int run (const EngineCatalogue& catalogue, const Options& options);
};
} // namespace vendril::quality
