#pragma once

#include "framework/api/ParameterChangeListener.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace hrbControllableAPI
{
/** A set of change listeners, called from the highest address to the lowest. Its lock guards the
    set only; it is never held while a listener runs, so listeners may change the set (themselves
    included) during a call.

    Removing a listener from outside any listener call waits until every call of that listener
    that runs on another thread has returned, so that the listener can be destroyed right after.
    A removal made from inside a listener call never waits (the call it would wait for may itself
    be waiting for this one); when it was made on this list, the wait happens instead as the
    thread's outermost call of this list returns, once the thread is inside no listener call. */
class ChangeListenerList
{
public:
    ChangeListenerList() = default;
    ~ChangeListenerList();

    void add (ParameterChangeListener* listener);
    void remove (ParameterChangeListener* listener);

    /** Calls every listener once with the parameter, on this thread. */
    void callListeners (Parameter* parameter);

    bool isEmpty() const noexcept { return numListeners.load (std::memory_order_relaxed) == 0; }
    int size() const noexcept { return numListeners.load (std::memory_order_relaxed); }

private:
    /** One per thread that is inside callListeners, linked from the caller's stack frame. */
    struct ActiveCall
    {
        juce::Thread::ThreadID thread;
        ParameterChangeListener* listener;
        ActiveCall* next;
        bool removedDuringCall;
    };

    /** Yields until no other thread is calling a listener the predicate names (lock not held). */
    template <typename Predicate>
    void waitWhileCalledElsewhere (Predicate isAwaited);

    void unlink (ActiveCall& call);

    juce::SortedSet<ParameterChangeListener*> listeners;
    juce::CriticalSection lock;
    ActiveCall* activeCalls = nullptr;
    std::atomic<int> numListeners { 0 };

    JUCE_DECLARE_NON_COPYABLE (ChangeListenerList)
};

/** The listener list of one parameter. */
class ParameterChangeListenerList final : public ChangeListenerList
{
public:
    explicit ParameterChangeListenerList (Parameter& ownerParameter) noexcept : owner (ownerParameter) {}

    Parameter& getOwner() const noexcept { return owner; }

private:
    Parameter& owner;
};
} // namespace hrbControllableAPI
