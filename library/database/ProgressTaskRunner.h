#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** What a long operation shares with the one who runs it: its progress, which the work writes
    from its thread and a progress bar reads, and the question whether it should stop. */
class ProgressTaskControl
{
public:
    virtual ~ProgressTaskControl() = default;

    /** From 0 to 1. */
    std::atomic<double> progress { 0.0 };

    /** True once the user cancelled; the work should return soon after. Any thread. */
    virtual bool shouldExit() const = 0;
};

/** A long operation as the user sees it: a title, a message, a bar, whether it can be cancelled,
    the priority of its thread, the work (returning an error text, empty on success) and what
    happens when it is over. */
struct ProgressTask
{
    juce::String title;
    juce::String message;
    bool showsProgressBar = true;
    bool canCancel = false;
    juce::Thread::Priority priority = juce::Thread::Priority::normal;
    std::function<juce::String (ProgressTaskControl&)> work;

    /** Given the work's error text (or "Cancelled" after a cancel); on the message thread. */
    std::function<void (const juce::String& error)> onComplete;
};

/** Runs progress tasks. This one shows nothing: it runs the work at once on the calling thread
    and then its completion. Screens replace it with one that shows a progress window and runs the
    work on a thread of its own; either way the completion comes after the work, on the message
    thread when the task was started there. */
class ProgressTaskRunner
{
public:
    virtual ~ProgressTaskRunner() = default;

    /** The completion's text after the user cancelled a task. */
    static constexpr const char* cancelledText = "Cancelled";

    virtual void runTask (ProgressTask task);

    /** Whether runTask returns before the work is done (the work on a thread of its own). */
    virtual bool runsTasksInTheBackground() const { return false; }

    /** Stops every task still running, waiting for its work to return; their completions never
        run. Nothing here: this runner has no task left once runTask returns. */
    virtual void stopAllTasks() {}
};
