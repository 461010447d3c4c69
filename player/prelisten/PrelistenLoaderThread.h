#pragma once

#include "player/prelisten/VendrilPrelistenSource.h"

class VendrilPrelistenChain;

/** The thread "PrelistenLoader" that loads the prelisten's samples, one at a time: a request made
    while it is busy waits, and a later request replaces a waiting one, so the last request wins.
    It runs from start until stop and is never killed: stop waits for it without a time limit,
    and a decoding looks for the exit request between its pieces, so the wait is short. */
class PrelistenLoaderThread final : public juce::Thread
{
public:
    /** Starts the thread at low priority. The chain must outlive the thread. */
    PrelistenLoaderThread (VendrilPrelistenChain& chain, VendrilPrelistenSource& source);

    /** Stops the thread. */
    ~PrelistenLoaderThread() override;

    /** Makes url the one to load next and wakes the thread. Any thread but the audio thread. */
    void request (const juce::String& url);

    /** Asks the thread to exit, wakes it and waits until it has. */
    void stop();

private:
    void run() override;

    VendrilPrelistenChain& chain;
    const VendrilPrelistenSource::Ptr source;

    juce::CriticalSection lock;
    juce::String pendingUrl; // guarded by lock
    bool pending = false; // guarded by lock
};
