#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs on the JUCE message thread, so that asynchronous delivery can be awaited with
// vendril::test::pumpMessagesUntil.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
