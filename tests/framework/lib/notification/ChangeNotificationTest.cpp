/*
 * Checks when, where and in what order a parameter tells its listeners about a change. Synchronous
 * listeners run on the thread that sets the value, asynchronous ones on the message thread, so
 * tests that write from a worker have to pump messages before they count asynchronous calls. A
 * postponing scope holds back the calls for the parameters added to it and delivers them when it
 * ends. The later tests let removals and scopes meet writes on other threads, where a removal has
 * to wait for a running call without two threads blocking each other.
 */
#include "framework/lib/notification/PostponedChangeScope.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/RecordingListener.h"

#include <atomic>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::RecordingListener;
using vendril::test::runOnWorker;

class ChangeNotification : public vendril::test::AsyncUpdatesFixture
{
protected:
    ParameterDefPtr gain = ParameterTypes::floatType().createParameter ("gain");
};

TEST_F (ChangeNotification, SynchronousListenersRunOnTheSettingThread)
{
    RecordingListener listener;
    gain->addListener (&listener, true);
    std::thread::id worker;

    runOnWorker ([&] {
        worker = std::this_thread::get_id();
        gain->getValue()->setFromDouble (0.5);
    });

    // Checked without pumping any messages, so the call must have happened during the write
    // itself.
    ASSERT_EQ (listener.count(), 1);
    EXPECT_EQ (listener.recorded()[0].thread, worker);
    gain->removeListener (&listener, true);
}

TEST_F (ChangeNotification, AsynchronousListenersRunOnTheMessageThreadOncePerChange)
{
    RecordingListener listener;
    gain->addListener (&listener, false);

    gain->getValue()->setFromDouble (0.25);
    EXPECT_EQ (listener.count(), 1) << "a change on the message thread is delivered before the setter returns";

    runOnWorker ([&] {
        for (double v : { 0.5, 0.6, 0.7 })
            gain->getValue()->setFromDouble (v);
    });

    // The worker's three changes are only queued so far; nothing reaches the listener until this
    // thread pumps messages.
    EXPECT_EQ (listener.count(), 1);
    // One call from before plus one for each of 0.5, 0.6 and 0.7 makes 4, so queued changes are
    // not merged into one.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.count() == 4; }));
    // Pumps once more, so that a surplus fifth call would show up in the next check.
    pumpPendingMessages();
    EXPECT_EQ (listener.count(), 4);

    for (const auto& call : listener.recorded())
        EXPECT_EQ (call.thread, std::this_thread::get_id());

    gain->removeListener (&listener, false);
}

TEST_F (ChangeNotification, AListenerInBothListsIsCalledTwiceSynchronousFirst)
{
    RecordingListener::Journal journal;
    RecordingListener listener ({}, &journal);
    gain->addListener (&listener, true);
    gain->addListener (&listener, false);

    gain->getValue()->setFromDouble (1.0);
    // One change gives two calls, one for each list.
    EXPECT_EQ (listener.count(), 2);

    runOnWorker ([&] { gain->getValue()->setFromDouble (2.0); });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.count() == 4; }));
    const auto calls = listener.recorded();
    // Calls 0 and 1 belong to the first change, so 2 and 3 are the pair caused by the worker's
    // write.
    EXPECT_NE (calls[2].thread, std::this_thread::get_id()) << "the synchronous call comes first, on the worker";
    EXPECT_EQ (calls[3].thread, std::this_thread::get_id());

    gain->removeListener (&listener, true);
    gain->removeListener (&listener, false);
}

TEST_F (ChangeNotification, ASelfRemovingListenerLeavesTheOthersCalledOnce)
{
    // Listeners are called from the highest address to the lowest: 3, 2, 1, 0.
    RecordingListener listeners[4];

    for (auto& listener : listeners)
        gain->addListener (&listener, true);

    // Removes itself in the middle of the walk, after 3 and before 1. The list shrinks under the
    // walk, which must neither skip 1 nor call 3 again.
    listeners[2].onCall = [&] (Parameter& changed) { changed.removeListener (&listeners[2], true); };

    gain->getValue()->setFromDouble (1.0);
    for (auto& listener : listeners)
        EXPECT_EQ (listener.count(), 1);

    gain->getValue()->setFromDouble (2.0);
    EXPECT_EQ (listeners[3].count(), 2);
    EXPECT_EQ (listeners[2].count(), 1);
    EXPECT_EQ (listeners[1].count(), 2);
    EXPECT_EQ (listeners[0].count(), 2);

    // Listener 2 is already gone; removing it again is harmless.
    for (auto& listener : listeners)
        gain->removeListener (&listener, true);
}

/** Three parameters of different types, each heard by one listener that records their names. */
class PostponedChanges : public ChangeNotification
{
protected:
    PostponedChanges()
    {
        for (auto* parameter : { a.get(), b.get(), c.get() })
            parameter->addListener (&listener, true);
    }

    // Runs before the members are destroyed, while the listener and all three parameters still
    // exist.
    ~PostponedChanges() override
    {
        for (auto* parameter : { a.get(), b.get(), c.get() })
            parameter->removeListener (&listener, true);
    }

    RecordingListener::Journal journal;
    // With an empty tag the journal shows the name of the changed parameter, as the expected lists
    // below rely on; ListenerCallOrder passes tags of its own instead.
    RecordingListener listener { {}, &journal };
    ParameterDefPtr a = ParameterTypes::floatType().createParameter ("a");
    ParameterDefPtr b = ParameterTypes::intType().createParameter ("b");
    ParameterDefPtr c = ParameterTypes::stringType().createParameter ("c");
};

TEST_F (PostponedChanges, ScopeNotifiesEachChangedParameterOnceInReverseOrder)
{
    {
        // The inner block matters, because the calls are delivered when the scope is destroyed.
        // The two writes to a become one call, b was added but not changed and gets none, and c is
        // told before a.
        PostponedChangeScope scope;
        scope.add (*a);
        scope.add (*b);
        scope.add (*c);

        a->getValue()->setFromDouble (1.0);
        a->getValue()->setFromDouble (2.0);
        c->getValue()->setFromString ("x");
        EXPECT_EQ (listener.count(), 0);
    }

    EXPECT_EQ (journal.tags(), juce::StringArray ({ "c", "a" }));

    a->getValue()->setFromDouble (3.0);
    // Two calls came from the scope and the third directly from this write.
    EXPECT_EQ (listener.count(), 3) << "the saved strategies are back in place";
}

TEST_F (PostponedChanges, ScopesSharingKeptStrategiesNotifyAsFreshOnes)
{
    // Declared outside the blocks so that it outlives each scope that borrows from it.
    PostponedChangeScope::Reuse kept;
    {
        PostponedChangeScope scope (kept);
        scope.add (*a);
        scope.add (*b);
        a->getValue()->setFromDouble (1.0);
        b->getValue()->setFromInt (2);

        // A scope opened while the kept strategies are in use makes its own.
        {
            PostponedChangeScope inner (kept);
            inner.add (*c);
            c->getValue()->setFromString ("x");
        }
        // The end of the inner scope delivers only its own c; a and b still wait for the outer
        // scope.
        EXPECT_EQ (journal.tags(), juce::StringArray ({ "c" }));
    }
    EXPECT_EQ (journal.tags(), juce::StringArray ({ "c", "b", "a" }));

    a->getValue()->setFromDouble (3.0);
    EXPECT_EQ (listener.count(), 4) << "the saved strategies are back in place";

    // The kept positions now hold other parameters.
    {
        // In the first use a and b came first and second; now c and a do. Nothing left over from
        // that use may reach the listener, so a, which is added but not written, has to stay
        // silent.
        PostponedChangeScope scope (kept);
        scope.add (*c);
        scope.add (*a);
        c->getValue()->setFromString ("y");
        EXPECT_EQ (listener.count(), 4);
    }
    EXPECT_EQ (journal.tags(), juce::StringArray ({ "c", "b", "a", "a", "c" }));
}

TEST_F (ChangeNotification, ListenerBookkeepingFollowsTheListsWhateverTheCallSequence)
{
    RecordingListener first, second;

    // Removing a listener that is no longer registered must not hide a later one.
    gain->addListener (&first, false);
    gain->removeListener (&first, false);
    // This second removal finds nothing. A plain counter would drop to -1 here and return to 0
    // with the next add, so hasListeners would wrongly be false.
    gain->removeListener (&first, false);
    gain->addListener (&second, false);
    EXPECT_TRUE (gain->hasListeners());

    runOnWorker ([&] { gain->getValue()->setFromDouble (0.5); });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return second.count() == 1; }));

    // Adding twice and removing once leaves nothing registered, and nothing is queued.
    gain->removeListener (&second, false);
    gain->addListener (&first, false);
    gain->addListener (&first, false);
    gain->removeListener (&first, false);
    // The second add changed nothing, so one removal empties the list; a counter of calls would
    // still stand at 1.
    EXPECT_FALSE (gain->hasListeners());

    runOnWorker ([&] { gain->getValue()->setFromDouble (0.75); });
    // Read before any messages are pumped, so a change queued by the worker would still be waiting
    // here.
    EXPECT_EQ (ParameterTypes::floatType().getNumQueued(), 0);
}

TEST_F (ChangeNotification, RemovingASynchronousListenerWaitsForItsCallOnAnotherThread)
{
    std::atomic<bool> inside { false }, release { false };
    RecordingListener listener;
    listener.onCall = [&] (Parameter&) {
        inside = true;

        while (! release)
            std::this_thread::yield();

        // Holds the call open a little longer, so that a removal that did not wait would return
        // while inside is still true.
        juce::Thread::sleep (20);
        inside = false;
    };
    gain->addListener (&listener, true);

    std::thread writer ([&] { gain->getValue()->setFromDouble (0.5); });

    // Only once the writer is inside the listener does the removal below meet a running call.
    while (! inside)
        std::this_thread::yield();

    // Has to come before the removal, which waits for a call that cannot end until release is set.
    release = true;
    gain->removeListener (&listener, true);
    EXPECT_FALSE (inside) << "the listener could be destroyed while still being called";
    writer.join();
}

TEST_F (ChangeNotification, StrategySwapsRaceSafelyWithWritesOnOtherThreads)
{
    RecordingListener listener;
    gain->addListener (&listener, true);
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
            gain->getValue()->setFromDouble (i % 100);

        done = true;
    });

    // Each pass replaces the strategy of gain and restores it when the scope ends, while the
    // writer keeps changing the value.
    while (! done)
    {
        PostponedChangeScope scope;
        scope.add (*gain);
    }

    // After the join no write is left, so the count taken below stays still until the new one.
    writer.join();
    gain->removeListener (&listener, true);

    // Whatever was postponed has been delivered; new writes notify at once again.
    const int before = listener.count();
    gain->addListener (&listener, true);
    // The writer stored values from 0 to 99 only, so 1000 is certain to be a change.
    gain->getValue()->setFromDouble (1000.0);
    EXPECT_EQ (listener.count(), before + 1);
    gain->removeListener (&listener, true);
}

/** Listeners registered in any order are called from the highest address to the lowest, in both
    lists; each case is an order of registration of four listeners kept in one array. */
class ListenerCallOrder : public ChangeNotification,
                          public ::testing::WithParamInterface<std::tuple<std::vector<int>, bool>>
{
};

TEST_P (ListenerCallOrder, FollowsTheAddressesNotTheRegistration)
{
    const auto& [registration, synchronous] = GetParam();
    RecordingListener::Journal journal;
    // One array, so that the addresses rise with the index and the expected order 3, 2, 1, 0 is
    // fixed.
    RecordingListener listeners[4] = { RecordingListener ("0", &journal), RecordingListener ("1", &journal),
                                       RecordingListener ("2", &journal), RecordingListener ("3", &journal) };

    for (int index : registration)
        gain->addListener (&listeners[index], synchronous);

    // Registers one listener a second time, for example 2 in the order 2, 0, 3, 1; the journal
    // must still hold four entries.
    gain->addListener (&listeners[registration.front()], synchronous);
    // Written on the message thread, so the asynchronous list is also called before the setter
    // returns and no pumping is needed.
    gain->getValue()->setFromDouble (0.5);

    EXPECT_EQ (journal.tags(), juce::StringArray ({ "3", "2", "1", "0" })) << "a listener added twice is called once";

    for (auto& listener : listeners)
        gain->removeListener (&listener, synchronous);
}

// Four orders with each of the two lists give eight cases.
INSTANTIATE_TEST_SUITE_P (Registrations, ListenerCallOrder,
                          ::testing::Combine (::testing::Values (std::vector<int> { 0, 1, 2, 3 }, std::vector<int> { 3, 2, 1, 0 },
                                                                 std::vector<int> { 2, 0, 3, 1 }, std::vector<int> { 1, 3, 0, 2 }),
                                              ::testing::Bool()));

// Which of the two writers of a test the current thread is.
thread_local int writerIndex = -1;

/** What a listener does when it is called on one of two threads that deliver at the same time. */
struct RemovalCase
{
    const char* name;
    int numListeners;
    // For listener (0 = lowest address) called on thread t: the listener it removes, or -1; and
    // whether it first waits until both threads are inside a call.
    int removes[2][2];
    bool meets[2][2];
};

// GoogleTest finds this overload by its parameter type and prints the case's name instead of its
// raw bytes.
void PrintTo (const RemovalCase& removal, std::ostream* os)
{
    *os << removal.name;
}

class RemovalWhileCalledOnTwoThreads : public ChangeNotification, public ::testing::WithParamInterface<RemovalCase>
{
};

// In "itself" both threads are inside the same listener and each removes it. In "eachOther" thread
// 0 stops in listener 1 while thread 1 passes through it and stops in listener 0; then thread 0
// removes 0 and thread 1 removes 1. If each removal waited for the other thread's call to end,
// neither would return.
TEST_P (RemovalWhileCalledOnTwoThreads, NeitherThreadWaitsForItself)
{
    // Shared with the writers, which a failing case leaves behind blocked.
    struct Shared
    {
        ParameterDefPtr parameter = ParameterTypes::floatType().createParameter ("gain");
        RecordingListener listeners[2];
        std::atomic<int> entered { 0 }, returned { 0 };
    };

    const auto& removal = GetParam();
    auto shared = std::make_shared<Shared>();

    for (int i = 0; i < removal.numListeners; ++i)
    {
        // Captures a plain reference to the shared state, since a shared_ptr held by a listener
        // inside that state would keep it alive forever. The case is copied because a blocked
        // writer can outlast the test.
        shared->listeners[i].onCall = [&shared = *shared, removal, i] (Parameter& changed) {
            const int threadIndex = writerIndex;

            if (removal.meets[i][threadIndex])
            {
                ++shared.entered;
                // The wait is bounded, so a thread that meets nobody goes on after two seconds,
                // before the three seconds allowed below run out.
                const auto deadline = juce::Time::getMillisecondCounter() + 2000;

                while (shared.entered < 2 && juce::Time::getMillisecondCounter() < deadline)
                    std::this_thread::yield();
            }

            if (const int removed = removal.removes[i][threadIndex]; removed >= 0)
                changed.removeListener (&shared.listeners[removed], true);
        };

        shared->parameter->addListener (&shared->listeners[i], true);
    }

    for (int t = 0; t < 2; ++t)
    {
        // Detached and not joined, so that writers blocked on each other fail the test after the
        // timeout instead of hanging it. The copied shared_ptr keeps the state alive for them.
        std::thread ([shared, t] {
            writerIndex = t;
            // The threads write 1 and 2, so neither write repeats the other's value.
            shared->parameter->getValue()->setFromDouble (t + 1.0);
            ++shared->returned;
        }).detach();
    }

    const bool bothReturned = vendril::test::pumpMessagesUntil ([&] { return shared->returned == 2; }, 3000);
    ASSERT_TRUE (bothReturned) << shared->entered << " calls entered, " << shared->returned << " returned";
    // In both cases the removals together cover every registered listener, so the list must end up
    // empty.
    EXPECT_FALSE (shared->parameter->hasListeners());
}

// Listeners sorted by address: with two, 1 is called before 0.
INSTANTIATE_TEST_SUITE_P (
    Cases, RemovalWhileCalledOnTwoThreads,
    ::testing::Values (RemovalCase { "itself", 1, { { 0, 0 }, { -1, -1 } }, { { true, true }, { false, false } } },
                       RemovalCase { "eachOther", 2, { { -1, 1 }, { 0, -1 } }, { { false, true }, { true, false } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
