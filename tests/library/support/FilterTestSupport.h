#pragma once

#include "tests/library/support/LibraryFixture.h"
#include "tests/support/MessagePump.h"

namespace juce
{
/** Test failures show string arrays as their entries. */
inline void PrintTo (const StringArray& strings, std::ostream* out)
{
    *out << "{ \"" << strings.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace vendril::test
{
/** The standard test bank and a second, smaller bank ("Other Bank": genre "House", a folder of
    grooves and a deeper folder), with ratings and tags written in plain SQL. */
class FilterFixture : public LibraryFixture
{
protected:
    void SetUp() override;

    /** Switches the named filters on (choice index 0 unless given after a ":") and rebuilds. */
    void activate (const juce::StringArray& namesWithChoices);

    /** Sets the search text and rebuilds. */
    void searchFor (const juce::String& text);

    VendrilLibraryItem::Array& top() { return library->getRootItem()->getChildren(); }

    /** The child of that name; fails the test when there is none. */
    VendrilLibraryItem& child (VendrilLibraryItem::Array& items, const juce::String& name);

    void rate (const juce::String& sampleName, int rating);
    void tag (const juce::String& sampleName, const juce::StringArray& tags);

    juce::File otherArchive;
};

/** The names of the items. */
juce::StringArray namesOf (const VendrilLibraryItem::Array& items);

/** The URLs of every sample reachable below the items, depth first. */
juce::StringArray samplesBelow (VendrilLibraryItem::Array& items);
} // namespace vendril::test
