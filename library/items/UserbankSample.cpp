#include "library/items/UserbankSample.h"

#include "library/items/Userbank.h"

UserbankSample::UserbankSample (const juce::String& sampleName, Userbank& userbank, int slot, const juce::String& savedUrl)
    : VendrilLibraryItem (sampleName, &userbank), loopIndex (slot), sampleUrl (savedUrl)
{
    // Computed now: a held item never walks ancestors that may be gone.
    getUrl();
}
