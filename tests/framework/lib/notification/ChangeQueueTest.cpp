/*
 * Exercises the queue that carries parameter changes made on a worker thread to asynchronous
 * listeners, which are called while the test thread pumps messages. Most tests write values
 * through runOnWorker with the timers stopped, check how many entries the float type holds, then
 * start the timers and pump until the listener has recorded its calls. The queue belongs to the
 * type and not to a parameter, so entries of several parameters share one order and one capacity.
 * The last two tests follow what happens when a controllable loses its last reference on a worker,
 * with and without a listener on its parameter.
 */
#include "framework/lib/notification/DeferredReleaseQueue.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/FrameworkLimits.h"
#include "framework/lib/parameters/ValueHoldingParameter.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/framework/support/StderrCapture.h"

#include <atomic>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;
using vendril::test::pumpMessagesUntil;
using vendril::test::pumpPendingMessages;
using vendril::test::RecordingListener;
using vendril::test::runOnWorker;

/** Starts and stops the timers within a test instead of around it. */
class ChangeQueue : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // One stop undoes one start, so a test that left early through a failed ASSERT may need
        // several stops before the timer ends.
        while (floatType.isAsyncUpdateRunning())
            hrbControllableLib::stopAllAsyncUpdates();

        // The types outlive the fixture. Entries left here would be added to the next test's
        // getNumQueued().
        for (auto* type : ParameterTypes::all())
            type->clearQueue();
    }

    hrbControllableLib::ParameterTypeImpl& floatType = ParameterTypes::floatType();
};

TEST_F (ChangeQueue, ChangesQueuedWhileStoppedAreDeliveredInOrderAfterTheStart)
{
    // One slot stays free when the queue is full: the report expected below names a free space of
    // 1/65536, so 65535 entries fit.
    constexpr int usable = hrbControllableLib::limits::changeQueueCapacity - 1;
    RecordingListener listener;
    juce::ReferenceCountedArray<ParameterDef> parameters;

    // Seven parameters take turns, so neighbouring entries always differ and a swap shows up.
    // Entry 8, for example, belongs to parameter 1.
    for (int i = 0; i < 7; ++i)
    {
        parameters.add (floatType.createParameter ("p" + juce::String (i)));
        parameters.getLast()->addListener (&listener, false);
    }

    runOnWorker ([&] {
        // The values start at 1 because a fresh parameter already holds 0, and writing the value
        // already held queues nothing.
        for (int i = 0; i < usable; ++i)
            parameters[i % 7]->getValue()->setFromDouble (i + 1);
    });
    EXPECT_EQ (floatType.getNumQueued(), usable);

    bool refused = true;
    // Capturing starts before the refused push, so that the silence of the worker and the later
    // report are both seen.
    vendril::test::StderrCapture stderrCapture;
    // Called directly to get at the return value, which is false when the queue has no room;
    // setFromDouble would not tell.
    runOnWorker ([&] { refused = ! floatType.enqueueChange (parameters[0].get()); });
    EXPECT_TRUE (refused);
    EXPECT_EQ (stderrCapture.text(), "") << "the pushing thread writes nothing";

    hrbControllableLib::startAllAsyncUpdates();
    // An ASSERT, since the loop below indexes as many recorded calls as there were entries. The
    // refused change must not raise the count above usable.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.count() == usable; }, 20000));
    // The overrun is reported only after the timers have started, so the worker that met the full
    // queue never pays for the output.
    EXPECT_EQ (stderrCapture.text(), "overrun in LockFreeParameterFifo, freespace is 1/65536\n");

    const auto calls = listener.recorded();

    // ASSERT stops at the first wrong delivery; one shifted entry would otherwise fail for nearly
    // all that follow.
    for (int i = 0; i < usable; ++i)
        ASSERT_EQ (calls[(size_t) i].parameter, parameters[i % 7].get()) << "delivery " << i;

    for (auto* parameter : parameters)
        parameter->removeListener (&listener, false);
}

TEST_F (ChangeQueue, AChangeWithoutListenersQueuesNothing)
{
    auto gain = floatType.createParameter ("gain");
    // 0.5 differs from the initial 0, so this is a real change and the empty queue can only be due
    // to the missing listener.
    runOnWorker ([&] { gain->getValue()->setFromDouble (0.5); });
    EXPECT_EQ (floatType.getNumQueued(), 0);
}

TEST_F (ChangeQueue, CancelledEntriesAndThoseOfADestroyedParameterAreSkipped)
{
    RecordingListener listener;
    auto kept = floatType.createParameter ("kept");
    auto cancelled = floatType.createParameter ("cancelled");
    auto destroyed = floatType.createParameter ("destroyed");

    for (auto* parameter : { kept.get(), cancelled.get(), destroyed.get() })
        parameter->addListener (&listener, false);

    runOnWorker ([&] {
        // Writing in turns puts the entries to be skipped between those to be delivered: three
        // values for three parameters make nine entries.
        for (double v : { 1.0, 2.0, 3.0 })
            for (auto* parameter : { kept.get(), cancelled.get(), destroyed.get() })
                parameter->getValue()->setFromDouble (v);
    });
    EXPECT_EQ (floatType.getNumQueued(), 9);

    // One call cancels all three entries of the parameter. The second finds none left and says so
    // with false.
    EXPECT_TRUE (floatType.removeFromQueue (cancelled.get()));
    EXPECT_FALSE (floatType.removeFromQueue (cancelled.get()));

    // The entries hold no reference: the queued parameter goes with its owner's reference and
    // takes its three entries with it.
    destroyed->removeListener (&listener, false);
    // With any further reference the assignment below would not destroy the parameter, and the
    // test would miss its case.
    EXPECT_EQ (destroyed->getReferenceCount(), 1);
    destroyed = nullptr;

    hrbControllableLib::startAllAsyncUpdates();
    // Waits for the queue to run empty instead of for three calls, so that a wrongly delivered
    // entry still shows in the count.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return floatType.getNumQueued() == 0; }));

    // Of nine entries, three were cancelled and three went with their parameter, which leaves the
    // three of kept.
    EXPECT_EQ (listener.count(), 3);

    for (const auto& call : listener.recorded())
        EXPECT_EQ (call.parameter, kept.get());

    kept->removeListener (&listener, false);
    cancelled->removeListener (&listener, false);
}

/** Listens to itself asynchronously from its construction on and changes its value there, as a
    parameter relaying another's changes may do while it is being built on a worker thread. */
class SelfListeningParameter final : public hrbControllableLib::ValueHoldingParameter
{
public:
    explicit SelfListeningParameter (RecordingListener& listener)
        : ValueHoldingParameter ("selfListening", ParameterTypes::floatType()), recorder (listener)
    {
        // Has to come before the write, as a change without an asynchronous listener queues
        // nothing.
        addListener (&recorder, false);
        // No pointer holds the object yet. Code that took a reference here and dropped it again
        // would bring the count back to zero and delete the half-built parameter.
        getValue()->setFromDouble (0.5);
    }

    ~SelfListeningParameter() override { removeListener (&recorder, false); }

private:
    // Must outlive the parameter, whose destructor still uses it; the test therefore declares the
    // listener first.
    RecordingListener& recorder;
};

TEST_F (ChangeQueue, AChangeMadeWhileTheParameterIsBuiltIsQueuedAndDelivered)
{
    RecordingListener listener;
    ParameterDefPtr parameter;
    runOnWorker ([&] { parameter = new SelfListeningParameter (listener); });
    EXPECT_EQ (floatType.getNumQueued(), 1);

    hrbControllableLib::startAllAsyncUpdates();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.count() == 1; }));
    EXPECT_EQ (listener.recorded()[0].parameter, parameter.get());
}

TEST_F (ChangeQueue, OnlyAnAsynchronousListenerCostsQueueEntries)
{
    RecordingListener synchronous, asynchronous;
    auto time = floatType.createParameter ("currentTime");
    time->addListener (&synchronous, true);

    const auto hundredChanges = [&] {
        runOnWorker ([&] {
            // Adding 512 to the value just read makes each of the hundred writes a real change.
            for (int block = 0; block < 100; ++block)
                time->getValue()->setFromDouble (time->getValue()->getAsDouble() + 512.0);
        });
    };

    hundredChanges();
    // The timers are stopped and no messages are pumped, so these calls were made directly by the
    // writes.
    EXPECT_EQ (synchronous.count(), 100);
    EXPECT_EQ (floatType.getNumQueued(), 0);

    time->addListener (&asynchronous, false);
    hundredChanges();
    EXPECT_EQ (synchronous.count(), 200);
    // The second hundred changes reach both listeners, but only the asynchronous one needs
    // entries: one per change.
    EXPECT_EQ (floatType.getNumQueued(), 100);

    time->removeListener (&synchronous, true);
    time->removeListener (&asynchronous, false);
}

TEST_F (ChangeQueue, InstancesShareOneTimerPerTypeWhileAnyIsRunning)
{
    EXPECT_FALSE (floatType.isAsyncUpdateRunning());
    hrbControllableLib::startAllAsyncUpdates();
    hrbControllableLib::startAllAsyncUpdates();

    for (auto* type : ParameterTypes::all())
        EXPECT_TRUE (type->isAsyncUpdateRunning());

    hrbControllableLib::stopAllAsyncUpdates();
    // Starts are counted: after two starts the first stop leaves the timers running, and the
    // second ends them.
    EXPECT_TRUE (floatType.isAsyncUpdateRunning());

    hrbControllableLib::stopAllAsyncUpdates();

    for (auto* type : ParameterTypes::all())
        EXPECT_FALSE (type->isAsyncUpdateRunning());
}

TEST_F (ChangeQueue, ClearingCancelsEveryQueuedChange)
{
    RecordingListener listener;
    auto gain = floatType.createParameter ("gain");
    gain->addListener (&listener, false);

    runOnWorker ([&] {
        for (int i = 0; i < 5; ++i)
            gain->getValue()->setFromDouble (i + 1);
    });
    EXPECT_EQ (floatType.getNumQueued(), 5);

    floatType.clearQueue();

    hrbControllableLib::startAllAsyncUpdates();
    // A call that must not come gives nothing to wait for, so the test pumps for a while and then
    // checks that none arrived.
    pumpPendingMessages (60);
    EXPECT_EQ (listener.count(), 0);
    EXPECT_EQ (floatType.getNumQueued(), 0);
    gain->removeListener (&listener, false);
}

/** Records on which thread it was destroyed. */
class TracedParameter final : public hrbControllableLib::ValueHoldingParameter
{
public:
    TracedParameter (std::atomic<std::thread::id>& destructionThread)
        : ValueHoldingParameter ("traced", ParameterTypes::floatType()), destroyedOn (destructionThread)
    {
    }

    ~TracedParameter() override { destroyedOn = std::this_thread::get_id(); }

private:
    // Belongs to the test and has to outlive the parameter, because the destructor writes to it.
    std::atomic<std::thread::id>& destroyedOn;
};

TEST_F (ChangeQueue, AControllableReleasedOffTheMessageThreadWithListenersIsFinishedOnIt)
{
    std::atomic<std::thread::id> destroyedOn;
    RecordingListener listener;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> controllable (new hrbControllableLib::BasicControllable());
    auto* parameter = controllable->addParameter (new TracedParameter (destroyedOn));
    parameter->addListener (&listener, false);

    runOnWorker ([&] { controllable = nullptr; });
    // A default-constructed id names no thread, which here means that the destructor has not run
    // yet.
    EXPECT_EQ (destroyedOn.load(), std::thread::id());
    // The release on the worker has parked the object instead of deleting it under a registered
    // listener.
    EXPECT_EQ (hrbControllableLib::DeferredReleaseQueue::getInstance().getNumPending(), 1);

    // The listener still holds on until it removes itself, on the message thread.
    parameter->removeListener (&listener, false);
    // Started only after the listener is gone, so that the parked object can be finished while
    // messages are pumped.
    hrbControllableLib::startAllAsyncUpdates();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return destroyedOn.load() != std::thread::id(); }));
    EXPECT_EQ (destroyedOn.load(), std::this_thread::get_id());
}

TEST_F (ChangeQueue, AControllableWithoutListenersIsReleasedWhereItsLastReferenceGoes)
{
    std::atomic<std::thread::id> destroyedOn;
    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> controllable (new hrbControllableLib::BasicControllable());
    controllable->addParameter (new TracedParameter (destroyedOn));
    std::thread::id worker;

    runOnWorker ([&] {
        worker = std::this_thread::get_id();
        controllable = nullptr;
    });

    // No timer runs and no message is pumped here, so the destructor must have run inside the
    // assignment on the worker.
    EXPECT_EQ (destroyedOn.load(), worker);
}
} // namespace
