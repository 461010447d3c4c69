/*
 * Defines these members where VendrilSoundbank is a complete type, which the counted pointer needs
 * to add or release a reference.
 */
#include "library/soundbank/SoundbankItem.h"

#include "library/soundbank/VendrilSoundbank.h"

SoundbankItem::SoundbankItem (const juce::String& itemName, VendrilSoundbank* owningSoundbank, VendrilLibraryItem* parentItem)
    : VendrilLibraryItem (itemName, parentItem), soundbank (owningSoundbank)
{
}

SoundbankItem::~SoundbankItem() = default;

juce::ReferenceCountedObjectPtr<VendrilSoundbank> SoundbankItem::getSoundbank() const
{
    return soundbank;
}
