#include "library/items/UserbankSample.h"

#include "library/items/Userbank.h"

UserbankSample::UserbankSample (const juce::String& sampleName, Userbank& userbank, int slot, const juce::String& url)
    : VendrilLibraryItem (sampleName, nullptr, &userbank), loopIndex (slot), sampleUrl (url)
{
}
