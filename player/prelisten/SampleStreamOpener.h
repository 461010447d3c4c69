#pragma once

#include "library/database/VendrilSampleLibrary.h"

#include <memory>

/** Where the prelisten opens the samples it is asked for. Called on the prelisten loader thread. */
class SampleStreamOpener
{
public:
    virtual ~SampleStreamOpener() = default;

    /** A stream over the sample's file, owned by the caller, or null when it cannot be opened. */
    virtual std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url) = 0;
};

/** Opens sample URLs through the sample library, which must outlive the opener or be detached
    first; without a library nothing opens. */
class LibrarySampleStreams final : public SampleStreamOpener
{
public:
    explicit LibrarySampleStreams (VendrilSampleLibrary* sampleLibrary) noexcept : library (sampleLibrary) {}

    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url) override
    {
        const juce::ScopedLock hold (lock);
        return library != nullptr ? library->createInputStream (url) : nullptr;
    }

    /** Forgets the library; a stream being opened is opened first. Any thread. */
    void detach()
    {
        const juce::ScopedLock hold (lock);
        library = nullptr;
    }

private:
    juce::CriticalSection lock;
    VendrilSampleLibrary* library; // guarded by lock
};
