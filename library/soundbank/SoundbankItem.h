#pragma once

#include "library/items/VendrilLibraryItem.h"

class VendrilSoundbank;

/** A library item of one soundbank: a soundbank folder or sample. It holds its soundbank counted,
    so that an item held after its tree was dropped still reaches it. */
class SoundbankItem : public VendrilLibraryItem
{
public:
    /** soundbank may be null: samples that a filter lists from rows of any soundbank have none. */
    SoundbankItem (const juce::String& name, VendrilSoundbank* soundbank, VendrilLibraryItem* parent);
    ~SoundbankItem() override;

    /** The soundbank the item belongs to; null for samples listed by a filter. */
    juce::ReferenceCountedObjectPtr<VendrilSoundbank> getSoundbank() const;

protected:
    juce::ReferenceCountedObjectPtr<VendrilSoundbank> soundbank;
};
