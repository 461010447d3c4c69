#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace hrbControllableAudio
{
/** Where the rendering thread notes the audio events it had to drop, and the message thread logs
    them. A note only writes atomics (no allocation, no lock, no I/O); the log's timer writes one
    line per interval in which the count moved, with the count and the last dropped event.

    Threads: noteDropped on the rendering thread; getInstance (which starts the timer) off it, as
    the event queue does when it is made; the timer on the message thread. */
class AudioEventFaultLog final : private juce::Timer,
                                 public juce::DeletedAtShutdown
{
public:
    /** Why an event was dropped. */
    enum class Fault
    {
        /** The timeline called the event due but placed it behind the current time. */
        behindTheTime = 0,
        /** Events kept firing at one instant past limits::eventsPerInstant. */
        endlessInstant = 1
    };

    AudioEventFaultLog();
    ~AudioEventFaultLog() override;

    /** Counts one dropped event of the priority at the time. Never allocates, never blocks. */
    static void noteDropped (Fault fault, int priority, double time) noexcept;

    /** The events dropped since the process started. */
    static std::uint64_t getNumDropped() noexcept;

    /** Logs what was dropped since the last line, if anything; the timer calls it. Message thread. */
    void logPending();

    JUCE_DECLARE_SINGLETON (AudioEventFaultLog, false)

private:
    void timerCallback() override { logPending(); }

    std::uint64_t logged = 0;
};
} // namespace hrbControllableAudio
