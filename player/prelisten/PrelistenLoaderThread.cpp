#include "player/prelisten/PrelistenLoaderThread.h"

#include "player/prelisten/VendrilPrelistenChain.h"
#include "player/settings/PlayerLimits.h"

PrelistenLoaderThread::PrelistenLoaderThread (VendrilPrelistenChain& owningChain, VendrilPrelistenSource& prelistenSource)
    : juce::Thread ("PrelistenLoader"), chain (owningChain), source (&prelistenSource)
{
    startThread (juce::Thread::Priority::low);
}

PrelistenLoaderThread::~PrelistenLoaderThread()
{
    stop();
}

void PrelistenLoaderThread::request (const juce::String& url)
{
    {
        const juce::ScopedLock hold (lock);
        pendingUrl = url;
        pending = true;
    }
    notify();
}

void PrelistenLoaderThread::stop()
{
    signalThreadShouldExit();
    notify();
    // A time limit would make JUCE kill a thread still decoding; the decoding stops at its next
    // piece instead.
    stopThread (-1);
}

void PrelistenLoaderThread::run()
{
    while (! threadShouldExit())
    {
        juce::String url;
        bool taken = false;
        {
            const juce::ScopedLock hold (lock);
            if (pending)
            {
                url = std::exchange (pendingUrl, {});
                pending = false;
                taken = true;
            }
        }

        if (! taken)
        {
            wait (PlayerLimits::prelistenLoaderWaitMilliseconds);
            continue;
        }

        try
        {
            const auto error = source->loadSample (url, [this] { return threadShouldExit(); });
            if (! threadShouldExit())
                chain.sampleLoaded (url, error);
        }
        catch (...)
        {
            // The decoding turns its own failures into texts; what is left (a text that could not
            // be allocated) must not end the host. The request is dropped.
        }
    }
}
