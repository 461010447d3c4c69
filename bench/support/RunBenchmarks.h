#pragma once

#include <benchmark/benchmark.h>

namespace vendril::bench
{
/** Runs the benchmarks that the command line names, after the main's own set-up. Returns the
    process's exit code: 1 for an argument the library does not know. */
inline int runBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace vendril::bench
