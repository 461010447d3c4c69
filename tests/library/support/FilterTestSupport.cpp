/*
 * Prepares a library with two banks and offers helpers that filter, search, rate and tag its
 * samples. The filter helpers change the options and then rebuild the tree, so items fetched
 * before such a call should be fetched again. Ratings and tags go straight into the database.
 */
#include "tests/library/support/FilterTestSupport.h"

namespace vendril::test
{
void FilterFixture::SetUp()
{
    ASSERT_EQ (add (makeStandardTestBank()), "");

    TestSoundbank other ("Other Bank", "9002-OTHER", "House");
    other.addWav ("Grooves/01drm120_1.wav");
    other.addWav ("Grooves/02syn120_a_1.wav");
    other.addWav ("Grooves/Deep/03bse100_a_1.wav");
    otherArchive = other.write (getArchiveFolder(), "other.vendril");
    ASSERT_EQ (add (otherArchive), "");
}

void FilterFixture::activate (const juce::StringArray& namesWithChoices)
{
    auto& options = library->getFilterOptions();
    // An entry such as "Name:2" sets the filter "Name" to choice 2. Without a colon the whole
    // entry is the name and the choice is 0.
    for (const auto& entry : namesWithChoices)
        options.setFilter (entry.upToFirstOccurrenceOf (":", false, false),
                           entry.containsChar (':') ? entry.fromFirstOccurrenceOf (":", false, false).getIntValue() : 0);

    library->rebuildTopItems();
}

void FilterFixture::searchFor (const juce::String& text)
{
    library->getFilterOptions().getParameter ("Search")->getValue()->setFromString (text);
    // The new text takes effect through the message loop, so messages are pumped until the
    // filter's state fits: active for real text, inactive for blank text. Only then does a rebuild
    // see it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return library->getFilterOptions().isFilterActive ("Search") == text.trim().isNotEmpty(); }));
    library->rebuildTopItems();
}

VendrilLibraryItem& FilterFixture::child (VendrilLibraryItem::Array& items, const juce::String& name)
{
    for (auto* item : items)
        if (item->getName() == name)
            return *item;

    // The failure does not stop the test, and a reference has to be returned, so the root item
    // stands in.
    ADD_FAILURE() << "no item " << name << " among " << namesOf (items).joinIntoString (", ");
    return *library->getRootItem();
}

void FilterFixture::rate (const juce::String& sampleName, int rating)
{
    ASSERT_TRUE (db->run ("UPDATE Sample SET rating=" + juce::String (rating) + " WHERE name=" + sqlQuote (sampleName)));
}

void FilterFixture::tag (const juce::String& sampleName, const juce::StringArray& tags)
{
    for (const auto& text : tags)
        ASSERT_TRUE (db->run ("INSERT INTO SampleTag VALUES (null, (SELECT id FROM Sample WHERE name=" + sqlQuote (sampleName)
                              + "), " + sqlQuote (text) + ")"));
}

juce::StringArray namesOf (const VendrilLibraryItem::Array& items)
{
    juce::StringArray names;
    for (auto* item : items)
        names.add (item->getName());

    return names;
}

juce::StringArray samplesBelow (VendrilLibraryItem::Array& items)
{
    juce::StringArray urls;
    for (auto* item : items)
    {
        // Folders add only what lies below them, so an empty folder leaves no trace in the list.
        if (item->isLeaf())
            urls.add (item->getUrl());
        else
            urls.addArray (samplesBelow (item->getChildren()));
    }

    return urls;
}
} // namespace vendril::test
