#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** Feeds a progress bar from a value that a worker thread writes: every 10 ms, on the message
    thread, it hands the value to the bar's setter. The bar itself never reads the worker's
    value. */
class ProgressUpdater final : private juce::Timer
{
public:
    static constexpr int intervalMs = 10;

    ProgressUpdater (const std::atomic<double>& source, std::function<void (double)> setBar);
    ~ProgressUpdater() override;

private:
    void timerCallback() override;

    const std::atomic<double>& source;
    const std::function<void (double)> setBar;
};
