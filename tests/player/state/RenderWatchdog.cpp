/*
 * Aborts the process when an armed call outlasts its limit. arm() and disarm() only change the
 * shared fields under the mutex, and watch() reads them under it on its own thread. Arming again
 * without a disarm restarts the clock.
 */
#include "tests/player/state/RenderWatchdog.h"

#include <cstdio>
#include <cstdlib>

namespace vendril::test
{
// The thread is the last member declared, so the mutex and flags exist before watch() uses them.
RenderWatchdog::RenderWatchdog (std::chrono::milliseconds callLimit) : limit (callLimit), thread ([this] { watch(); })
{
}

RenderWatchdog::~RenderWatchdog()
{
    {
        const std::lock_guard<std::mutex> hold (mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void RenderWatchdog::arm (std::string whatRuns)
{
    {
        const std::lock_guard<std::mutex> hold (mutex);
        what = std::move (whatRuns);
        armedAt = std::chrono::steady_clock::now();
        armed = true;
    }
    wake.notify_one();
}

void RenderWatchdog::disarm()
{
    const std::lock_guard<std::mutex> hold (mutex);
    armed = false;
}

void RenderWatchdog::watch()
{
    std::unique_lock<std::mutex> hold (mutex);
    while (! stopping)
    {
        if (! armed)
        {
            wake.wait (hold);
            continue;
        }

        if (std::chrono::steady_clock::now() - armedAt > limit)
        {
            // The guarded thread does not return: nothing else can end the test.
            std::fprintf (stderr, "Still running after %lld ms: %s\n", static_cast<long long> (limit.count()), what.c_str());
            std::fflush (stderr);
            std::abort();
        }

        // Polls, so an overrun is noticed up to about 50 ms late.
        wake.wait_for (hold, std::chrono::milliseconds (50));
    }
}
} // namespace vendril::test
