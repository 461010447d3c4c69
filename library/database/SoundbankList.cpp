#include "library/database/SoundbankList.h"

namespace
{
juce::String sortKey (const juce::String& title)
{
    auto text = title.getCharPointer();
    while (! text.isEmpty() && ! text.isLetterOrDigit())
        ++text;

    return juce::String (text);
}
} // namespace

SoundbankList::Snapshot SoundbankList::get() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return current;
}

void SoundbankList::set (Banks banks)
{
    auto replacement = std::make_shared<const Banks> (std::move (banks));
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        current.swap (replacement);
    }

    // replacement now holds the old list: the soundbanks that left drop their trees.
    for (const auto& bank : *replacement)
        if (std::find (current->begin(), current->end(), bank) == current->end())
            bank->releaseRootFolder();
}

VendrilSoundbank::Ptr SoundbankList::at (int index) const
{
    const auto banks = get();
    return juce::isPositiveAndBelow (index, (int) banks->size()) ? (*banks)[(size_t) index] : nullptr;
}

VendrilSoundbank::Ptr SoundbankList::findById (juce::int64 id) const
{
    // The snapshot is held for the whole walk: a temporary in the loop header would be released
    // before the first step, and a list swapped in meanwhile would free the one being walked.
    const auto banks = get();
    for (const auto& bank : *banks)
        if (bank->getId() == id)
            return bank;

    return nullptr;
}

VendrilSoundbank::Ptr SoundbankList::findByTitle (const juce::String& title) const
{
    const auto banks = get();
    for (const auto& bank : *banks)
        if (bank->getTitle() == title)
            return bank;

    return nullptr;
}

size_t SoundbankList::findInsertPosition (const Banks& banks, const juce::String& title)
{
    const auto key = sortKey (title);
    for (size_t i = 0; i < banks.size(); ++i)
        if (sortKey (banks[i]->getTitle()).compareIgnoreCase (key) > 0)
            return i;

    return banks.size();
}
