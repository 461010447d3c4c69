/*
 * Runs the benchmarks on the JUCE message thread and returns their exit code.
 */
#include "bench/framework/RunOnMessageThread.h"

int main (int argc, char** argv)
{
    return vendril::bench::runOnMessageThread (argc, argv);
}
