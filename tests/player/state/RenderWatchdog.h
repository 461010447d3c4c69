#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vendril::test
{
/** Ends the process with a message when one guarded call runs longer than its limit: a test of
    rendering that would otherwise hang fails instead, saying where. Arm it around each call. */
class RenderWatchdog
{
public:
    explicit RenderWatchdog (std::chrono::milliseconds callLimit);
    ~RenderWatchdog();

    /** Starts the clock of one call; what is printed should it overrun. */
    void arm (std::string whatRuns);
    void disarm();

private:
    void watch();

    const std::chrono::milliseconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    bool armed = false, stopping = false;
    std::chrono::steady_clock::time_point armedAt;
    std::string what;
    std::thread thread;
};
} // namespace vendril::test
