/*
 * Stores each parameter change it is told of in a journal guarded by a mutex, so a test can read
 * the calls while other threads still deliver them. Listeners given the same journal append to one
 * list, which shows their relative order.
 */
#pragma once

#include "framework/api/Parameter.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vendril::test
{
/** A change listener that records every call: the parameter, the thread and, through an optional
    shared journal, the order of calls among several listeners. */
class RecordingListener : public hrbControllableAPI::ParameterChangeListener
{
public:
    struct Call
    {
        // A bare pointer that does not keep the parameter alive; compare it, and dereference it
        // only while the test holds the parameter.
        hrbControllableAPI::Parameter* parameter;
        std::thread::id thread;
        juce::String tag;
    };

    class Journal
    {
    public:
        void add (Call call)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            calls.push_back (std::move (call));
        }

        std::vector<Call> snapshot() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return calls;
        }

        juce::StringArray tags() const
        {
            juce::StringArray result;

            // Walks a copy, so the lock is not held here; snapshot() takes it, and std::mutex
            // cannot be locked twice by one thread.
            for (const auto& call : snapshot())
                result.add (call.tag);

            return result;
        }

    private:
        mutable std::mutex mutex;
        std::vector<Call> calls;
    };

    explicit RecordingListener (juce::String listenerTag = {}, Journal* sharedJournal = nullptr)
        : tag (std::move (listenerTag)), journal (sharedJournal != nullptr ? sharedJournal : &ownJournal)
    {
    }

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override
    {
        journal->add ({ parameter.get(), std::this_thread::get_id(), tag.isNotEmpty() ? tag : parameter->getName() });
        // Counted after the journal entry, so whoever sees the count rise finds the call recorded.
        ++calls;

        if (onCall)
            onCall (*parameter);
    }

    int count() const noexcept { return calls.load(); }
    // With a shared journal this returns the calls of its other listeners too, whereas count()
    // covers this one alone.
    std::vector<Call> recorded() const { return journal->snapshot(); }

    std::function<void (hrbControllableAPI::Parameter&)> onCall;

private:
    juce::String tag;
    Journal ownJournal;
    Journal* journal;
    std::atomic<int> calls { 0 };
};
} // namespace vendril::test
