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

void ChangeListenerList::remove (ParameterChangeListener* listener)
{
    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);
            listeners.removeValue (listener);
            numListeners.store (listeners.size(), std::memory_order_relaxed);

            if (! isBeingCalledElsewhere (listener))
                return;
        }

        // A call of this listener is running on another thread; listeners are short, so wait
        // for it to return rather than let the caller destroy the listener under it.
        std::this_thread::yield();
    }
}

bool ChangeListenerList::isBeingCalledElsewhere (ParameterChangeListener* listener) const
{
    const auto self = juce::Thread::getCurrentThreadId();

    for (auto* call = activeCalls; call != nullptr; call = call->next)
        if (call->listener == listener && call->thread != self)
            return true;

    return false;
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
    // The walk re-reads the set after every call, from the highest address to the lowest, so
    // listeners may add or remove listeners while being called.
    ActiveCall call { juce::Thread::getCurrentThreadId(), nullptr, nullptr };

    const juce::ScopedLock sl (lock);
    messagePending = false;
    call.next = activeCalls;
    activeCalls = &call;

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

    unlink (call);
}

void ChangeListenerList::postChange (Parameter* parameter)
{
    const juce::ScopedLock sl (lock);

    if (messagePending || listeners.isEmpty())
        return;

    messagePending = true;
    postMessage (new ParameterChangeMessage (parameter));
}

void ChangeListenerList::handleMessage (const juce::Message& message)
{
    if (auto* change = dynamic_cast<const ParameterChangeMessage*> (&message))
        callListeners (change->parameter);
}
} // namespace hrbControllableAPI
