#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The benchmarks run on the JUCE message thread, like the tests; those that measure work done
// elsewhere move the message thread away for their duration.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
