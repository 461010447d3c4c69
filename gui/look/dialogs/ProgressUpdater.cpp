/*
 * Polls an atomic value on a JUCE timer from construction to destruction, passing each reading to
 * a callback.
 */
#include "gui/look/dialogs/ProgressUpdater.h"

ProgressUpdater::ProgressUpdater (const std::atomic<double>& progressSource, std::function<void (double)> barSetter)
    : source (progressSource),
      setBar (std::move (barSetter))
{
    startTimer (intervalMs);
}

ProgressUpdater::~ProgressUpdater()
{
    stopTimer();
}

void ProgressUpdater::timerCallback()
{
    setBar (source.load());
}
