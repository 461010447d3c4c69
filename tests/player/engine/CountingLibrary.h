#pragma once

#include "tests/library/support/EmptySampleLibrary.h"

#include <atomic>

namespace vendril::test
{
/** A library with no soundbanks that counts how often it is asked for one. */
class CountingLibrary : public EmptySampleLibrary
{
public:
    VendrilSoundbank::Ptr getSoundbankByTitle (const juce::String&) override
    {
        ++asked;
        return nullptr;
    }

    std::atomic<int> asked { 0 };
};
} // namespace vendril::test
