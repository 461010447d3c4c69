#include "player/engine/IdleHeapRelease.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
void returnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}

/** The count of users and the thread that waits for it to stay at zero. Made on the first user's
    arrival and joined when the library is unloaded. */
class Releaser
{
public:
    static Releaser& get()
    {
        static Releaser releaser;
        return releaser;
    }

    void arrive()
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++users;
        ++changes;
        wake.notify_all();
    }

    void leave()
    {
        const std::lock_guard<std::mutex> hold (lock);
        --users;
        ++changes;
        pending = pending || users == 0;
        wake.notify_all();
    }

    ~Releaser()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    Releaser() = default;

    void run()
    {
        std::unique_lock<std::mutex> held (lock);

        for (;;)
        {
            wake.wait (held, [this] { return stopping || (pending && users == 0); });
            if (stopping)
                return;

            // Any arrival or departure during the delay starts it over.
            const auto seen = changes;
            if (wake.wait_for (held, IdleHeapRelease::idleDelay, [this, seen] { return stopping || changes != seen; }))
                continue;

            pending = false;
            held.unlock();
            returnFreePages();
            held.lock();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    int users = 0;
    std::uint64_t changes = 0;
    bool pending = false;
    bool stopping = false;
    std::thread thread { [this] { run(); } };
};
} // namespace

IdleHeapRelease::User::User()
{
    Releaser::get().arrive();
}

IdleHeapRelease::User::~User()
{
    Releaser::get().leave();
}
