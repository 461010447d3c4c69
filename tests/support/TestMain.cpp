#include "dsp/vector/VectorOps.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs on the JUCE message thread, so that asynchronous delivery can be awaited with
// vendril::test::pumpMessagesUntil. The vector level is chosen once, before any test runs, as the
// plug-in's instance chooses it: tests build engines and sources without an instance.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    selectVectorLevel (-1);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
