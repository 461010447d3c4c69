#include "library/database/ProgressTaskRunner.h"

#include <gtest/gtest.h>

namespace
{
// Without a window the work runs on the calling thread at once, never asked to stop, and the
// completion follows it before runTask returns, with the work's error text.
TEST (ProgressTaskRunner, RunsTheWorkAndThenTheCompletionOnTheCallingThread)
{
    ProgressTaskRunner runner;
    juce::StringArray events;
    const auto caller = juce::Thread::getCurrentThreadId();

    ProgressTask task;
    task.work = [&] (ProgressTaskControl& control) {
        events.add ("work" + juce::String (juce::Thread::getCurrentThreadId() == caller ? " here" : " elsewhere")
                    + (control.shouldExit() ? " stop" : ""));
        control.progress = 1.0;
        return juce::String ("disk full");
    };
    task.onComplete = [&] (const juce::String& error) { events.add ("complete " + error); };
    runner.runTask (std::move (task));

    EXPECT_EQ (events, juce::StringArray ({ "work here", "complete disk full" }));
}
} // namespace
