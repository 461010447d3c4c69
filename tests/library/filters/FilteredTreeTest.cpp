/*
 * Drives a whole library through its filter options and checks the tree of columns that comes out.
 * A test usually rates or tags samples first, switches filters on, then walks down from the top
 * items by name or flattens a branch to its sample URLs. Expected values are either written out
 * for the fixture's banks or queried from the same database, so a listing is compared with the
 * stored rows. The order matters: a rebuild fixes what the tree lists, so changes to ratings, tags
 * or archives have to come before it. The last tests cover revealing a sample, rebuilding from a
 * worker thread and looking items up by URL.
 */
#include "tests/library/support/FilterTestSupport.h"

#include <thread>

namespace
{
using vendril::test::FilterFixture;
using vendril::test::namesOf;
using vendril::test::samplesBelow;

// Takes the list by value, so the caller's list keeps its order. The comparison is case-sensitive,
// which places uppercase letters before lowercase ones; lists written out to be compared with a
// result must follow that order.
juce::StringArray sorted (juce::StringArray items)
{
    items.sort (false);
    return items;
}

class FilteredTree : public FilterFixture
{
};

TEST_F (FilteredTree, BpmGroupsOpenToTheirFoldersInUrlOrderThenToTheirSamples)
{
    activate ({ "BPM" });
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ({ "BPM", "Parent Folders" }));
    EXPECT_EQ (namesOf (top()), juce::StringArray ({ "(N/A)", "030 - 040", "090 - 100", "100 - 110", "110 - 120", "120 - 130" }));

    // Groups are ranges, not single tempos: 04bsd125_c_1.wav falls in this one beside the samples
    // at 120. The group's children are folders from both banks, hence no samples directly below
    // it.
    auto& group = child (top(), "120 - 130");
    EXPECT_FALSE (group.containsSamples());
    // Folders are ordered by URL, bank included: Grooves belongs to Other Bank and precedes the
    // two folders of Test Bank.
    EXPECT_EQ (namesOf (group.getChildren()), juce::StringArray ({ "Grooves", "Kit A", "Loops" })) << "Other Bank sorts first";

    auto& kit = child (group.getChildren(), "Kit A");
    EXPECT_TRUE (kit.containsSamples());
    EXPECT_EQ (namesOf (kit.getChildren()),
               juce::StringArray ({ "01mix120_a_1.wav", "02bse120_a_1.wav", "03drm120_C_1.wav", "04Bas120_Am_1.wav" }));
    EXPECT_EQ (namesOf (child (group.getChildren(), "Loops").getChildren()), juce::StringArray ("04bsd125_c_1.wav"));
}

TEST_F (FilteredTree, FavoritesListTheFoldersHoldingRatedSamplesAtAnyDepth)
{
    // Choice 2 of Favorites asks for a rating of at least 3, one more than the choice. The ratings
    // 3, 4 and 5 pass and the 2 just misses, which tests the boundary from both sides.
    rate ("kick.wav", 3);
    rate ("05syn100_a_1.wav", 4);
    rate ("03bse100_a_1.wav", 5);
    rate ("01drm120_1.wav", 2);

    activate ({ "Favorites:2" });
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ("Library Content"));
    ASSERT_EQ (namesOf (top()), juce::StringArray ({ "Other Bank", "Test Bank" }));

    auto& other = child (top(), "Other Bank");
    EXPECT_FALSE (other.containsSamples()) << "its rated sample lies two folders down";
    // Grooves is present only as the way down to Deep. Its own 01drm120_1.wav fails the rating, so
    // it must neither be listed nor make Grooves count as a folder with samples.
    auto& grooves = child (other.getChildren(), "Grooves");
    EXPECT_FALSE (grooves.containsSamples()) << "01drm120_1.wav is rated 2 only";
    auto& deep = child (grooves.getChildren(), "Deep");
    EXPECT_TRUE (deep.containsSamples());
    EXPECT_EQ (namesOf (deep.getChildren()), juce::StringArray ("03bse100_a_1.wav"));
    EXPECT_EQ (deep.getUrl(), "vendril:Other Bank/Grooves/Deep") << "folder items carry the folder's own URL";

    // A folder with matching samples of its own lists only those.
    auto& test = child (top(), "Test Bank");
    // 05syn100_a_1.wav in Loops is rated 4 and passes too, yet Loops does not appear: kick.wav
    // lies directly in Test Bank, and that alone decides that the bank shows samples instead of
    // subfolders.
    EXPECT_TRUE (test.containsSamples());
    EXPECT_EQ (namesOf (test.getChildren()), juce::StringArray ("kick.wav"));
}

TEST_F (FilteredTree, TheKeyColumnUnderInstrumentsKeepsTheInstrumentOrder)
{
    activate ({ "Instrument", "Key" });
    // The families are not in alphabetical order, as Other comes after Percussion, so sorting them
    // by name would fail here.
    EXPECT_EQ (namesOf (top()), juce::StringArray ({ "Basics", "Bass", "Drums", "Keys", "Percussion", "Other" }));

    auto& bass = child (top(), "Bass");
    EXPECT_EQ (namesOf (bass.getChildren()), juce::StringArray ({ "Electric Bass", "Electric Bass Distorted" }));

    auto& synth = child (child (top(), "Keys").getChildren(), "Synthesizer");
    EXPECT_EQ (namesOf (synth.getChildren()), juce::StringArray ({ "C", "a" }));
    // The query below an instrument still carries the order that the instrument column set. A key
    // filter that replaced it would change the order of the columns before it.
    EXPECT_EQ (synth.getQuery().getOrderBy(), "i.nameSortNo") << "the key filter sets no order of its own";

    auto& minorA = child (synth.getChildren(), "a");
    EXPECT_TRUE (minorA.containsSamples());
    // The first sample comes from Other Bank/Grooves and the second from Test Bank/Loops.
    EXPECT_EQ (namesOf (minorA.getChildren()), juce::StringArray ({ "02syn120_a_1.wav", "05syn100_a_1.wav" })) << "in folder URL order";
}

TEST_F (FilteredTree, GenreAndSoundbankShareOneJoin)
{
    activate ({ "Genre", "Soundbank" });
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ({ "Genres", "Soundbanks", "Parent Folders" }));
    EXPECT_EQ (namesOf (top()), juce::StringArray ({ "House", "Techno" }));

    auto& house = child (top(), "House");
    EXPECT_EQ (namesOf (house.getChildren()), juce::StringArray ("Other Bank"));
    // Both columns need the Soundbank table under the alias sb. Equal first and last positions
    // show that the join is not repeated; a second one with the same alias would make its columns
    // ambiguous.
    EXPECT_EQ (house.getQuery().getJoins().indexOf ("JOIN Soundbank sb"),
               house.getQuery().getJoins().lastIndexOf ("JOIN Soundbank sb"));
    EXPECT_EQ (sorted (samplesBelow (house.getChildren())),
               juce::StringArray ({ "vendril:Other Bank/Grooves/01drm120_1.wav", "vendril:Other Bank/Grooves/02syn120_a_1.wav",
                                    "vendril:Other Bank/Grooves/Deep/03bse100_a_1.wav" }));
}

// Joining the tags yields one row per tag, so a sample with three tags comes back three times
// unless the listing reduces the rows. The test looks at the tag column first, then below BPM
// groups, then in combination with a rating.
TEST_F (FilteredTree, ASampleWithThreeTagsIsListedOnce)
{
    tag ("05syn100_a_1.wav", { "dark", "warm", "wide" });
    tag ("kick.wav", { "dark" });
    const juce::String syn ("vendril:Test Bank/Loops/05syn100_a_1.wav");

    activate ({ "Tags" });
    EXPECT_EQ (namesOf (top()), juce::StringArray ({ "dark", "warm", "wide" }));
    EXPECT_EQ (sorted (samplesBelow (child (top(), "dark").getChildren())),
               juce::StringArray (syn, "vendril:Test Bank/kick.wav"));
    EXPECT_EQ (samplesBelow (child (top(), "wide").getChildren()), juce::StringArray (syn));

    // The tag join is in every query of the chain; the listings still hold the sample once.
    library->getFilterOptions().clearAllFilters();
    // Filters add to those already active, so the earlier ones are cleared before a new
    // combination is switched on.
    activate ({ "BPM", "Tags" });
    auto& tags = child (top(), "100 - 110").getChildren();
    EXPECT_EQ (namesOf (tags), juce::StringArray ({ "dark", "warm", "wide" }));
    for (auto* tagItem : tags)
        EXPECT_EQ (samplesBelow (tagItem->getChildren()), juce::StringArray (syn)) << tagItem->getName();

    // A rating of 1 is the lowest that choice 0 admits. The tag dark then leads to this sample
    // alone, because kick.wav has no rating.
    rate ("05syn100_a_1.wav", 1);
    library->getFilterOptions().clearAllFilters();
    activate ({ "Tags", "Favorites:0" });
    // The repeats are wanted here: the URLs are collected branch by branch, and the sample lies in
    // three branches.
    EXPECT_EQ (samplesBelow (top()), juce::StringArray (syn, syn, syn)) << "once under each of its tags";
}

TEST_F (FilteredTree, ABankWhoseArchiveIsGoneIsLeftOut)
{
    // The archive has to go before the filter is switched on, since the listing that follows is
    // the one that must notice the loss. Grooves then disappears from the group, as it existed
    // only in Other Bank.
    ASSERT_TRUE (otherArchive.deleteFile());
    activate ({ "BPM" });

    EXPECT_EQ (namesOf (child (top(), "120 - 130").getChildren()), juce::StringArray ({ "Kit A", "Loops" }));
    for (const auto& url : samplesBelow (top()))
        EXPECT_TRUE (url.startsWith ("vendril:Test Bank/")) << url;
}

TEST_F (FilteredTree, EveryRebuildFindsTheMatchingSamplesAfresh)
{
    // Asks the database at the moment of the call, so each expectation reflects the ratings and
    // samples as they are then, not as they were when the test began.
    const auto urlsOf = [this] (const juce::String& where) {
        return sorted (db->queryStrings ("SELECT url FROM Sample WHERE " + where));
    };

    // Under BPM groups and parent folders every matching sample is reached.
    rate ("kick.wav", 3);
    activate ({ "BPM", "Favorites:2" });
    EXPECT_EQ (sorted (samplesBelow (top())), urlsOf ("rating>=3"));

    rate ("05syn100_a_1.wav", 4);
    library->rebuildTopItems();
    EXPECT_EQ (sorted (samplesBelow (top())), urlsOf ("rating>=3")) << "a rating given since the last rebuild counts";

    // Choice -1 switches the rating filter off while BPM stays active, so the samples are still
    // reached through groups and folders.
    activate ({ "Favorites:-1" });
    EXPECT_EQ (sorted (samplesBelow (top())), urlsOf ("1")) << "without a standing filter every sample is listed";

    searchFor ("bsd");
    // The expected query looks at file names only, although a search also covers instruments,
    // folders and tags. It holds for bsd and drm because the fixture matches them by file name
    // alone; another text may need a wider query.
    EXPECT_EQ (sorted (samplesBelow (top())), urlsOf ("name LIKE '%bsd%'"));
    searchFor ("drm");
    EXPECT_EQ (sorted (samplesBelow (top())), urlsOf ("name LIKE '%drm%'")) << "a new text replaces the matches";

    // The browser's connection stays open and keeps no snapshot: a removal goes through, and the
    // rebuild that follows it finds the matches again.
    const auto other = db->queryInt ("SELECT id FROM Soundbank WHERE title='Other Bank'");
    // No rebuild is asked for after this call: the removal has to bring the tree up to date by
    // itself before the next line reads it.
    EXPECT_EQ (library->removeSoundbank ({ other }), "");
    EXPECT_EQ (sorted (samplesBelow (top())), urlsOf ("name LIKE '%drm%'"));
    EXPECT_EQ (db->integrityCheck(), "ok");
}

TEST_F (FilteredTree, ARebuildListsWhatTheLibraryWroteSinceTheLastOne)
{
    activate ({ "Tags", "Favorites:2" });
    // The empty listing matters for what follows: the filters stay the same, so matches kept from
    // this rebuild would leave the tree empty after the writes as well.
    EXPECT_TRUE (top().isEmpty()) << "no sample is tagged and rated yet";

    // The same filters again, after the library itself rated and tagged a sample.
    const auto id = db->queryInt ("SELECT id FROM Sample WHERE name='kick.wav'");
    // The rating and the tag go through the library's own methods instead of the fixture's
    // helpers, so its own writes must be visible to the connection that it browses with.
    EXPECT_EQ (library->setRating ({ id }, 3), "");
    EXPECT_EQ (library->setTags ({ id }, "dark"), "");
    library->rebuildTopItems();
    EXPECT_EQ (samplesBelow (top()), juce::StringArray ("vendril:Test Bank/kick.wav"));

    // Finding the selection again lists what the rebuild listed.
    const auto revealed = library->findRevealItem ("vendril:Test Bank/kick.wav", id);
    EXPECT_EQ (samplesBelow (revealed->getChildren()), juce::StringArray ("vendril:Test Bank/kick.wav"));
}

TEST_F (FilteredTree, WhenTheMatchesCannotBeCopiedTheListingsTestEverySample)
{
    // Without the name index the copy's query fails; the listings then carry the conditions.
    for (const auto* sql : { "DROP TRIGGER SampleNameIndex_insert", "DROP TRIGGER SampleNameIndex_delete",
                             "DROP TRIGGER SampleNameIndex_rename", "DROP TABLE SampleNameIndex" })
        ASSERT_TRUE (db->run (sql));

    activate ({ "BPM" });
    searchFor ("syn");
    // A search also matches an instrument's name or family, so samples of the instrument
    // Synthesizer count even if their file name lacks the text. LIKE ignores the case of ASCII
    // letters, which lets syn find Synthesizer.
    EXPECT_EQ (sorted (samplesBelow (top())),
               sorted (db->queryStrings ("SELECT url FROM Sample WHERE name LIKE '%syn%' OR instrAbbr IN"
                                         " (SELECT abbr FROM Instrument WHERE name LIKE '%syn%' OR family LIKE '%syn%')")));
}

TEST_F (FilteredTree, TwoLibrariesOnOneFileBrowseTheirOwnMatches)
{
    rate ("kick.wav", 3);
    // Opens the same data as the fixture's library, so both have their own filters and matches
    // over one set of stored samples.
    VendrilLibraryDatabase second (folder.getChildFile ("data"));
    ASSERT_EQ (second.loadSoundbanks(), "");

    // The two filters pass different samples: one is rated 3, the others are mixes. If the
    // libraries shared their matches, the later rebuild would replace those of the first, and its
    // tree would list the wrong samples or none.
    activate ({ "Favorites:2" });
    second.getFilterOptions().setFilter ("Sample Type", 0);
    second.rebuildTopItems();

    // Both trees open only now, after both found their matches.
    EXPECT_EQ (samplesBelow (top()), juce::StringArray ("vendril:Test Bank/kick.wav"));
    EXPECT_EQ (sorted (samplesBelow (second.getRootItem()->getChildren())),
               juce::StringArray ({ "vendril:Test Bank/Kit A/01mix120_a_1.wav", "vendril:Test Bank/Loops/06mix100_a_1.wav" }));
}

// One standing filter, written as name:choice, and the samples that can be reached in the folder
// tree while it is active.
struct StandingCase
{
    const char* activation;
    juce::StringArray expectedSamples; // below "vendril:", sorted
};

const StandingCase standingCases[] = {
    { "Sample Type:0", { "Test Bank/Kit A/01mix120_a_1.wav", "Test Bank/Loops/06mix100_a_1.wav" } },
    // One Shots holds a single shot itself, so its subfolder Deeper is not listed.
    { "Sample Type:2", { "Test Bank/One Shots/01bda000_s_Kick.wav" } },
    { "Sample Type:1", { "Other Bank/Grooves/01drm120_1.wav", "Other Bank/Grooves/02syn120_a_1.wav", "Test Bank/kick.wav" } },
    { "Folder Type:0",
      { "Test Bank/Kit A/01mix120_a_1.wav", "Test Bank/Kit A/02bse120_a_1.wav", "Test Bank/Kit A/03drm120_C_1.wav",
        "Test Bank/Kit A/04Bas120_Am_1.wav" } },
    { "Folder Type:1", { "Other Bank/Grooves/01drm120_1.wav", "Other Bank/Grooves/02syn120_a_1.wav", "Test Bank/kick.wav" } },
};

class StandingFilters : public FilterFixture, public ::testing::WithParamInterface<StandingCase>
{
};

TEST_P (StandingFilters, RestrictTheFolderTree)
{
    // A standing filter restricts the tree without adding a column, which is why the title is the
    // one of the plain folder tree.
    activate ({ GetParam().activation });
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ("Library Content"));

    juce::StringArray samples;
    for (const auto& url : samplesBelow (top()))
        samples.add (url.fromFirstOccurrenceOf (":", false, false));

    EXPECT_EQ (sorted (samples), GetParam().expectedSamples);
}

INSTANTIATE_TEST_SUITE_P (Cases, StandingFilters, ::testing::ValuesIn (standingCases));

TEST_F (FilteredTree, FilterItemUrlsDifferPerValueAndSurviveARebuild)
{
    activate ({ "BPM", "Key" });

    // Goes two levels down, to the groups and the keys below them. The key a occurs under both 100
    // - 110 and 120 - 130, so a key's URL is unique only because it begins with that of its group.
    const auto collect = [this] {
        juce::StringArray urls;
        for (auto* group : top())
        {
            urls.add (group->getUrl());
            for (auto* key : group->getChildren())
                urls.add (key->getUrl());
        }
        return urls;
    };

    const auto urls = collect();
    auto unique = urls;
    // Compares case-sensitively, so that keys such as c and C stay two different values. The
    // duplicates are removed from a copy, as the full list is needed again after the rebuild.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), urls.size());
    EXPECT_TRUE (urls.contains ("vendril:s.bpmGroup='120 - 130'/s.key='a'"));

    library->rebuildTopItems();
    EXPECT_EQ (collect(), urls);
}

TEST_F (FilteredTree, RevealFindsTheColumnPathOfARememberedSample)
{
    const juce::String url ("vendril:Test Bank/Loops/05syn100_a_1.wav");
    const auto id = db->queryInt ("SELECT id FROM Sample WHERE name='05syn100_a_1.wav'");

    auto loops = library->findRevealItem (url, id);
    EXPECT_EQ (loops->getUrl(), "vendril:Test Bank/Loops") << "without filters the folder tree is searched";

    activate ({ "BPM", "Key" });
    const auto revealed = library->findRevealItem (url, id);
    auto& expected = child (child (child (top(), "100 - 110").getChildren(), "a").getChildren(), "Loops");
    // Compares addresses, not URLs: the result must be the very item in the tree, so that a caller
    // can select it there.
    EXPECT_EQ (revealed.get(), &expected);
    // With an id of 0 only the URL is left to go by. Below BPM and Key the items' URLs consist of
    // conditions, none of which begins the sample's URL, so the search ends at the root.
    EXPECT_EQ (library->findRevealItem (url, 0), library->getRootItem()) << "filter values name no part of a sample URL";

    // The chain is left as it was: the tree still opens.
    EXPECT_EQ (namesOf (child (top(), "030 - 040").getChildren()), juce::StringArray ("c"));

    library->getFilterOptions().clearAllFilters();
    rate ("03bse100_a_1.wav", 5);
    activate ({ "Favorites:4" });
    // Here the URL suffices without an id, because a standing filter keeps the folder tree, whose
    // items carry folder URLs that lead down to Deep.
    const auto deep = library->findRevealItem ("vendril:Other Bank/Grooves/Deep/03bse100_a_1.wav", 0);
    EXPECT_EQ (deep.get(), &child (child (child (top(), "Other Bank").getChildren(), "Grooves").getChildren(), "Deep"));
}

TEST_F (FilteredTree, NoResultsGiveTheNoResultsTitle)
{
    // Choice 4 asks for a rating of 5, and this test rates nothing.
    activate ({ "Favorites:4" });
    EXPECT_TRUE (top().isEmpty());
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ("<No results found in library>"));
}

// Counts the library's change messages. JUCE delivers them on the message thread, where the test
// also reads the count, so a plain int is enough.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST_F (FilteredTree, ARebuildAskedForOnAWorkerHappensOnTheMessageThread)
{
    ChangeCounter counter;
    // Delivers what the set-up left in the queue before the listener is added, so the count rises
    // only for the worker's rebuild.
    vendril::test::pumpPendingMessages();
    library->addChangeListener (&counter);

    std::thread worker ([this] {
        library->getFilterOptions().setFilter ("BPM", 0);
        library->rebuildTopItems();
    });
    // Once the worker has ended, its request can only be waiting in the queue: this thread is the
    // message thread and has not pumped since. The old title must therefore still be there.
    worker.join();

    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ("Library Content")) << "nothing is rebuilt off the message thread";
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return counter.count > 0; }));
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ({ "BPM", "Parent Folders" }));
    // The library outlives the local counter and keeps only a pointer to it, so the counter has to
    // be removed before it goes out of scope.
    library->removeChangeListener (&counter);
}

class UrlSegments : public vendril::test::LibraryFixture
{
};

// Bank and folder names are chosen so that one begins another: vendril:B/Drums is also the start
// of vendril:B/Drums2/x.wav. Comparing bare prefixes could pick the wrong folder or bank; a match
// has to end at a slash or at the end of the URL.
TEST_F (UrlSegments, FindItemInTreeKeepsWholeSegmentsApart)
{
    for (const auto* title : { "B", "B 2" })
    {
        vendril::test::TestSoundbank bank (title, "9003");
        // "Drums2" first, so that "Drums" comes later in the folder list.
        bank.addWav ("Drums2/x.wav");
        bank.addWav ("Drums/x.wav");
        ASSERT_EQ (add (bank, juce::String (title) + ".vendril"), "");
    }

    for (const auto* url : { "vendril:B/Drums2", "vendril:B/Drums", "vendril:B 2/Drums2", "vendril:B 2/Drums" })
        EXPECT_EQ (library->findItemInTree (juce::String (url) + "/x.wav")->getUrl(), juce::String (url));

    EXPECT_EQ (library->findItemInTree ("vendril:B 2")->getUrl(), "vendril:B 2");
    // No bank has this title, and the root stands for a URL that leads nowhere.
    EXPECT_EQ (library->findItemInTree ("vendril:C/x.wav"), library->getRootItem());
}
} // namespace
