#pragma once

#include "library/items/VendrilLibraryItem.h"

class Userbank;

/** One occupied key slot of a userbank, a leaf of the userbank tree. Its name is the slot's
    display name and the sample's file name; its id and URL component are the slot (0 to 71). */
class UserbankSample : public VendrilLibraryItem
{
public:
    UserbankSample (const juce::String& name, Userbank& userbank, int loopIndex, const juce::String& sampleUrl);

    int getItemType() const override { return userbankSampleItem; }
    bool isLeaf() const override { return true; }
    bool containsSamples() const override { return false; }
    Array& getChildren() override { return noChildren(); }
    juce::int64 getId() const override { return loopIndex; }
    juce::String getUrlComponent() const override { return juce::String (loopIndex); }
    juce::String getUrlScheme() const override { return "usersample:"; }

    /** The sample URL saved for the slot. */
    const juce::String& getSampleUrl() const noexcept { return sampleUrl; }

private:
    int loopIndex;
    juce::String sampleUrl;
};
