/*
 * Passes dropped-event notes to the log through file-wide atomics. noteDropped overwrites the
 * details, then raises a running count; logPending compares that count with the one last logged
 * and writes a single line for the difference.
 */
#include "framework/audio/AudioEventFaultLog.h"

#include "framework/audio/AudioLimits.h"
#include "framework/lib/logging/CategoryLogger.h"

namespace hrbControllableAudio
{
namespace
{
// These outlive the instance; a new log starts from the count already reached, so earlier drops
// are not reported.
std::atomic<std::uint64_t> droppedCount { 0 };
std::atomic<int> lastFault { 0 }, lastPriority { 0 };
std::atomic<double> lastTime { 0.0 };
} // namespace

JUCE_IMPLEMENT_SINGLETON (AudioEventFaultLog)

AudioEventFaultLog::AudioEventFaultLog() : logged (droppedCount.load (std::memory_order_acquire))
{
    startTimer (limits::faultLogIntervalMilliseconds);
}

AudioEventFaultLog::~AudioEventFaultLog()
{
    stopTimer();
    clearSingletonInstance();
}

void AudioEventFaultLog::noteDropped (Fault fault, int priority, double time) noexcept
{
    // The details may belong to a neighbouring drop when two threads note at once; the count is exact.
    lastFault.store (static_cast<int> (fault), std::memory_order_relaxed);
    lastPriority.store (priority, std::memory_order_relaxed);
    lastTime.store (time, std::memory_order_relaxed);
    // Released last, pairing with the acquire in logPending: whoever sees this count also sees
    // these details or newer ones.
    droppedCount.fetch_add (1, std::memory_order_release);
}

std::uint64_t AudioEventFaultLog::getNumDropped() noexcept
{
    return droppedCount.load (std::memory_order_acquire);
}

void AudioEventFaultLog::logPending()
{
    const auto now = droppedCount.load (std::memory_order_acquire);

    if (now == logged)
        return;

    const bool endless = lastFault.load (std::memory_order_relaxed) == static_cast<int> (Fault::endlessInstant);
    static const CategoryLogger logger ("AudioEventQueue");
    logger.log (CategoryLogger::warn, juce::String (now - logged) + " audio event(s) dropped; the last, of priority "
                                          + juce::String (lastPriority.load (std::memory_order_relaxed)) + " at time "
                                          + juce::String (lastTime.load (std::memory_order_relaxed), 9)
                                          + (endless ? ", kept firing at one instant: the rest of its block played without events"
                                                     : ", was due but behind the current time"));
    // Keeps the count read at the start: with logged 5 and now 8 the line says 3, and a ninth drop
    // arriving meanwhile goes into the next line.
    logged = now;
}
} // namespace hrbControllableAudio
