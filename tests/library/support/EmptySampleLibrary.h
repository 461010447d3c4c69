/*
 * Answers every call of the sample library interface with a fixed neutral value and keeps no
 * state. Methods that return an object give null, and those that report an error as text give an
 * empty string, which stands for success.
 */
#pragma once

#include "library/database/VendrilSampleLibrary.h"

namespace vendril::test
{
/** A library with no soundbanks, no items and no userbanks; every write succeeds and changes
    nothing. Tests derive from it to observe the one call they care about. */
class EmptySampleLibrary : public VendrilSampleLibrary
{
public:
    VendrilSoundbank::Ptr getSoundbankByTitle (const juce::String&) override { return nullptr; }
    juce::String loadSoundbanks() override { return {}; }
    juce::String optimize() override { return {}; }
    void rebuildTopItems() override {}
    // Code that goes through the root item without a null check needs a derived class that
    // supplies one.
    VendrilLibraryItem::Ptr getRootItem() override { return nullptr; }
    VendrilLibraryItem::Ptr findRevealItem (const juce::String&, juce::int64) override { return nullptr; }
    SoundbankSample::Ptr getSampleByUrl (const juce::String&) override { return nullptr; }
    juce::StringArray getColumnTitles() override { return {}; }
    juce::String getTags (juce::int64) override { return {}; }
    juce::String setTags (const juce::Array<juce::int64>&, const juce::String&) override { return {}; }
    int getRating (juce::int64) override { return 0; }
    juce::String setRating (const juce::Array<juce::int64>&, int) override { return {}; }
    // The second array is left as the caller passed it, as is the index array of
    // resolveUserbankUrl.
    juce::StringArray findSimilarSamples (const juce::StringArray&, juce::StringArray&) override { return {}; }
    UserbankFolder::Ptr getUserbankRoot() override { return nullptr; }
    juce::String resolveUserbankUrl (const juce::StringArray&, juce::Array<int>&) override { return {}; }
    // Agrees with getSoundbank, which has nothing to give for any index.
    int getNumSoundbanks() override { return 0; }
    VendrilSoundbank::Ptr getSoundbank (int) override { return nullptr; }
    VendrilSoundbank::Ptr getSoundbankById (juce::int64) override { return nullptr; }
    juce::String removeSoundbank (const juce::Array<juce::int64>&) override { return {}; }
    // The progress value is not touched, so it stays where the caller set it.
    juce::String addSoundbank (const juce::File&, std::atomic<double>&) override { return {}; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
};
} // namespace vendril::test
