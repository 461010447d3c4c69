#include "player/master/MasterRequestQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using Request = MasterRequestQueue::Request;

std::vector<Request> drained (MasterRequestQueue& queue)
{
    std::vector<Request> out;
    queue.drain ([&] (Request r) { out.push_back (r); });
    return out;
}

TEST (MasterRequestQueue, HandsOutEachWaitingRequestOnceInPostingOrder)
{
    MasterRequestQueue queue;
    EXPECT_TRUE (drained (queue).empty());

    EXPECT_TRUE (queue.post (Request::switchTriggersOff));
    EXPECT_TRUE (queue.post (Request::commit));
    EXPECT_FALSE (queue.post (Request::switchTriggersOff));
    EXPECT_EQ (drained (queue), (std::vector { Request::switchTriggersOff, Request::commit }));
    EXPECT_TRUE (drained (queue).empty());

    // The slots wrap around: the same order holds after any number of rounds.
    for (int round = 0; round < 5; ++round)
    {
        EXPECT_TRUE (queue.post (Request::commit));
        EXPECT_FALSE (queue.post (Request::commit));
        EXPECT_TRUE (queue.post (Request::switchTriggersOff));
        EXPECT_EQ (drained (queue), (std::vector { Request::commit, Request::switchTriggersOff })) << round;
    }
}

TEST (MasterRequestQueue, ARequestPostedWhileDrainingRunsInTheSameDrainWhichStillEnds)
{
    // A handler whose work posts again (a rule running on the draining thread) is served in the
    // same drain, yet a handler that always posts cannot keep the drain going.
    MasterRequestQueue queue;
    queue.post (Request::commit);
    std::vector<Request> seen;
    queue.drain ([&] (Request r) {
        seen.push_back (r);
        queue.post (r);
    });

    EXPECT_EQ (seen, (std::vector<Request> (MasterRequestQueue::capacity, Request::commit)));
    EXPECT_TRUE (queue.isWaiting (Request::commit));
    EXPECT_EQ (drained (queue), (std::vector { Request::commit }));
}

TEST (MasterRequestQueue, PostersOnManyThreadsLoseNothingAndNeverOverfill)
{
    MasterRequestQueue queue;
    std::atomic<bool> stop { false };
    std::atomic<int> posted[2] {};
    int handled[2] {};
    std::vector<std::thread> posters;

    for (int t = 0; t < 4; ++t)
        posters.emplace_back ([&, t] {
            const auto kind = static_cast<Request> (t % 2);
            while (! stop)
            {
                if (queue.post (kind))
                    ++posted[t % 2];
                else
                    std::this_thread::yield(); // the kind already waits: let the drain run
            }
        });

    // The drain gives the posters its processor when it finds nothing: on a machine with fewer
    // processors than threads a drain that only spins takes a whole time slice per request.
    while (handled[0] < 5000 || handled[1] < 5000)
    {
        const int before = handled[0] + handled[1];
        queue.drain ([&] (Request r) { ++handled[static_cast<int> (r)]; });

        if (handled[0] + handled[1] == before)
            std::this_thread::yield();
    }

    stop = true;

    for (auto& poster : posters)
        poster.join();

    queue.drain ([&] (Request r) { ++handled[static_cast<int> (r)]; });

    for (int kind = 0; kind < 2; ++kind)
    {
        EXPECT_EQ (handled[kind], posted[kind].load()) << kind;
    }
}
} // namespace
