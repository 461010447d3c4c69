#include "bench/dsp/VectorLevelName.h"
#include "bench/support/RunBenchmarks.h"
#include "dsp/vector/VectorLevel.h"
#include "dsp/vector/VectorOps.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* levelOption = "--vector_level=";

/** The level that a --vector_level= value names: "plain" or "best", or -2 for anything else. */
int parseVectorLevel (const char* value)
{
    if (std::strcmp (value, "plain") == 0)
        return VectorLevel::plain;
    if (std::strcmp (value, "best") == 0)
        return VectorLevel::best;
    return -2;
}
} // namespace

// The vector level is process-wide and can only ever be lowered, so a benchmark that lowered it
// would leave every later one at that level. The level is chosen here instead, once, before any
// benchmark runs: --vector_level=plain runs the whole set at the portable level, "best" (the
// default) at the best level of this processor; each level is a process of its own. The level
// that ran is part of the report's context.
int main (int argc, char** argv)
{
    int cap = VectorLevel::best;
    int kept = 1;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], levelOption, std::strlen (levelOption)) != 0)
        {
            argv[kept++] = argv[i];
            continue;
        }

        cap = parseVectorLevel (argv[i] + std::strlen (levelOption));

        if (cap < VectorLevel::plain)
        {
            std::fprintf (stderr, "%s takes plain or best, not %s\n", levelOption, argv[i] + std::strlen (levelOption));
            return 1;
        }
    }

    argc = kept;
    selectVectorLevel (cap);
    benchmark::AddCustomContext ("vector_level", vendril::bench::vectorLevelName (getVectorLevel()));
    return vendril::bench::runBenchmarks (argc, argv);
}
