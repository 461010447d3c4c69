#pragma once

#include "library/soundbank/VendrilSoundbank.h"

#include <memory>
#include <vector>

/** The installed soundbanks in title order, as an immutable snapshot that is replaced whole.
    Readers on any thread take the current snapshot and keep its soundbanks alive while they use
    them; writers build a new list and swap it in. */
class SoundbankList
{
public:
    using Banks = std::vector<VendrilSoundbank::Ptr>;
    using Snapshot = std::shared_ptr<const Banks>;

    /** The current list. Keep the returned pointer in a variable while walking it: the
        temporary of "for (auto& bank : *get())" is released before the first step. */
    Snapshot get() const;

    /** Swaps the list in; a soundbank that is no longer in it releases its folder tree. Called
        by one writer at a time. */
    void set (Banks banks);

    int size() const { return (int) get()->size(); }
    VendrilSoundbank::Ptr at (int index) const;
    VendrilSoundbank::Ptr findById (juce::int64 id) const;

    /** The first soundbank whose title equals the text exactly (letter case counts). */
    VendrilSoundbank::Ptr findByTitle (const juce::String& title) const;

    /** Where a title belongs: before the first soundbank whose title sorts after it, comparing
        without case and without leading characters that are neither letters nor digits. */
    static size_t findInsertPosition (const Banks& banks, const juce::String& title);

private:
    mutable juce::SpinLock lock;
    Snapshot current = std::make_shared<const Banks>();
};
