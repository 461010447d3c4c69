#pragma once

#include "bench/support/RunBenchmarks.h"

#include <juce_events/juce_events.h>

namespace vendril::bench
{
/** Runs the benchmarks that the command line names on the JUCE message thread, like the tests;
    those that measure work done elsewhere move the message thread away for their duration.
    Returns the process's exit code: 1 for an argument the library does not know. */
inline int runOnMessageThread (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runBenchmarks (argc, argv);
}
} // namespace vendril::bench
