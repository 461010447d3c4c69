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

/** Opens sample URLs through the sample library, which must outlive the opener. */
class LibrarySampleStreams final : public SampleStreamOpener
{
public:
    explicit LibrarySampleStreams (VendrilSampleLibrary& sampleLibrary) noexcept : library (sampleLibrary) {}

    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url) override { return library.createInputStream (url); }

private:
    VendrilSampleLibrary& library;
};
