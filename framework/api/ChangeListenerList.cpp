#include "framework/api/ChangeListenerList.h"

#include "framework/api/Parameter.h"

#include <thread>

namespace hrbControllableAPI
{
ChangeListenerList::~ChangeListenerList()
{
    const juce::ScopedLock sl (lock);
    listeners.clear();
    numListeners.store (0, std::memory_order_relaxed);
}

void ChangeListenerList::add (ParameterChangeListener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.add (listener);
    numListeners.store (listeners.size(), std::memory_order_relaxed);
}

namespace
{
// The listener calls, over every list, that the current thread is inside. A thread with one open
// never waits for another thread's call: that call may be waiting for it.
thread_local int callsOnThisThread = 0;
} // namespace

void ChangeListenerList::remove (ParameterChangeListener* listener)
{
    {
        const juce::ScopedLock sl (lock);
        listeners.removeValue (listener);
        numListeners.store (listeners.size(), std::memory_order_relaxed);

        if (callsOnThisThread > 0)
        {
            // The wait is left to the outermost call of this list on this thread.
            const auto self = juce::Thread::getCurrentThreadId();

            for (auto* call = activeCalls; call != nullptr; call = call->next)
                if (call->thread == self)
                    call->removedDuringCall = true;

            return;
        }
    }

    waitWhileCalledElsewhere ([listener] (ParameterChangeListener* called) { return called == listener; });
}

template <typename Predicate>
void ChangeListenerList::waitWhileCalledElsewhere (Predicate isAwaited)
{
    const auto self = juce::Thread::getCurrentThreadId();

    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);
            bool called = false;

            for (auto* call = activeCalls; call != nullptr && ! called; call = call->next)
                called = call->thread != self && call->listener != nullptr && isAwaited (call->listener);

            if (! called)
                return;
        }

        // A call of the listener is running on another thread; listeners are short, so wait for
        // it to return rather than let the caller destroy the listener under it.
        std::this_thread::yield();
    }
}

void ChangeListenerList::unlink (ActiveCall& call)
{
    for (auto** link = &activeCalls; *link != nullptr; link = &(*link)->next)
    {
        if (*link == &call)
        {
            *link = call.next;
            return;
        }
    }
}

void ChangeListenerList::callListeners (Parameter* parameter)
{
    // An empty list needs neither the lock nor a record of the call; a listener added meanwhile
    // hears of the next change, as one added just after this call would.
    if (isEmpty())
        return;

    // The walk re-reads the set after every call, from the highest address to the lowest, so
    // listeners may add or remove listeners while being called.
    ActiveCall call { juce::Thread::getCurrentThreadId(), nullptr, nullptr, false };

    {
        const juce::ScopedLock sl (lock);
        call.next = activeCalls;
        activeCalls = &call;
        ++callsOnThisThread;

        for (int index = listeners.size() - 1; index >= 0;)
        {
            auto* listener = listeners.getUnchecked (index);
            call.listener = listener;

            {
                const juce::ScopedUnlock unlocked (lock);
                listener->parameterChanged (ParameterPtr (parameter));
            }

            call.listener = nullptr;
            index = juce::jmin (listeners.size(), index) - 1;
        }

        --callsOnThisThread;
        unlink (call);
    }

    // Listeners removed from inside the calls on this thread: once this thread is inside no call
    // at all, nobody can be waiting for it, and it waits for their calls elsewhere to return.
    if (call.removedDuringCall && callsOnThisThread == 0)
        waitWhileCalledElsewhere ([this] (ParameterChangeListener* called) { return ! listeners.contains (called); });
}
} // namespace hrbControllableAPI
