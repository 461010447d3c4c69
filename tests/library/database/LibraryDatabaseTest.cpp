/*
 * Drives a library database through its public calls and compares what its objects report with the
 * rows a probe reads from the same data folder. Small banks are built in memory, written as
 * archives and imported through the fixture's add, which returns the error text, empty on success.
 * The tests cover importing, sorting, loading, removal, failures and use from several threads.
 * Change announcements and rebuilds asked for on other threads arrive through the message thread,
 * so tests that depend on them pump messages before they look.
 */
#include "tests/library/support/LibraryFixture.h"
#include "tests/support/MessagePump.h"

#include <thread>

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

// Three samples on two levels, which the counts in the tests rely on: two in "Loops" and one
// directly below the root.
TestSoundbank smallBank (const juce::String& title, const juce::String& serial = "9001-TEST")
{
    TestSoundbank bank (title, serial);
    bank.addWav ("Loops/01syn120_C_1.wav");
    bank.addWav ("Loops/02syn120_a_1.wav");
    bank.addWav ("top.wav");
    return bank;
}

// Keeps the library's own order, so a comparison also checks the sorting.
juce::StringArray titlesOf (VendrilSampleLibrary& library)
{
    juce::StringArray titles;
    for (int i = 0; i < library.getNumSoundbanks(); ++i)
        titles.add (library.getSoundbank (i)->getTitle());
    return titles;
}

juce::StringArray urlsOf (VendrilLibraryItem::Array& items)
{
    juce::StringArray urls;
    for (auto* item : items)
        urls.add (item->getUrl());
    return urls;
}

// Counts deliveries, not changes: a ChangeBroadcaster may merge several messages into one
// callback. The tests therefore only ask whether the count is zero.
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

class Library : public LibraryFixture
{
protected:
    // The title must be installed, as the result is dereferenced unchecked. Take the id before
    // removing the bank.
    juce::int64 idOf (const juce::String& title) { return library->getSoundbankByTitle (title)->getId(); }
};

//==============================================================================
TEST_F (Library, AddingTheSameFileAgainChangesNothing)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    // The fixture's default file name is "bank.vendril", so this is the very file imported one
    // line above.
    ASSERT_EQ (add (getArchiveFolder().getChildFile ("bank.vendril")), "");

    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Soundbank"), 1);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), 3);
}

TEST_F (Library, TheSameArchiveInAnotherFolderOnlyMovesThePath)
{
    const auto bank = smallBank ("Alpha");
    ASSERT_EQ (add (bank), "");
    const auto moved = bank.write (getArchiveFolder().getChildFile ("moved"), "bank.vendril");
    // With the old file gone, the stored path leads nowhere and the moved copy is the only one
    // left to read from.
    ASSERT_TRUE (getArchiveFolder().getChildFile ("bank.vendril").deleteFile());

    EXPECT_EQ (add (moved), "");

    EXPECT_EQ (db->queryStrings ("SELECT fullPathName FROM Soundbank"), juce::StringArray (moved.getFullPathName()));
    EXPECT_EQ (library->getSoundbank (0)->getFullPathName(), moved.getFullPathName());
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), 3);
    // Shows that reading follows the new path, not just that the row was changed.
    EXPECT_EQ (readAll (library->createInputStream ("vendril:Alpha/top.wav")), bank.getBytes ("top.wav"));
}

TEST_F (Library, ADifferentArchiveWithTheSameFileNameIsImportedNotSwallowed)
{
    const auto first = smallBank ("Alpha");
    const auto second = smallBank ("Beta", "9002");
    ASSERT_EQ (add (first), "");
    // Same file name, but another folder, title and serial, so a check by name alone would take it
    // for the first bank.
    ASSERT_EQ (add (second, "bank.vendril", "elsewhere"), "");

    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha", "Beta"));
    EXPECT_EQ (readAll (library->createInputStream ("vendril:Alpha/top.wav")), first.getBytes ("top.wav"));
    EXPECT_EQ (readAll (library->createInputStream ("vendril:Beta/top.wav")), second.getBytes ("top.wav"));
}

TEST_F (Library, NewTitlesGoInSortedPlaceIgnoringCaseAndLeadingPunctuation)
{
    // Added out of order, so that new titles have to go in at the front, in the middle and at the
    // end.
    ASSERT_EQ (add (smallBank ("Mango"), "m.vendril"), "");
    ASSERT_EQ (add (smallBank ("apple"), "a.vendril"), "");
    ASSERT_EQ (add (smallBank ("_Banana"), "b.vendril"), "");
    ASSERT_EQ (add (smallBank ("zucchini"), "z.vendril"), "");

    // Plain character order would give "Mango", "_Banana", "apple", "zucchini" instead.
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("apple", "_Banana", "Mango", "zucchini"));
    // Valid indexes are 0 to 3 here; one step outside at either end gives null.
    EXPECT_EQ (library->getSoundbank (-1), nullptr);
    EXPECT_EQ (library->getSoundbank (4), nullptr);
    EXPECT_EQ (library->getSoundbankByTitle ("Apple"), nullptr) << "titles match exactly";
    EXPECT_EQ (library->getSoundbankById (idOf ("Mango"))->getTitle(), "Mango");
    EXPECT_EQ (library->getSoundbankById (12345), nullptr);
}

TEST_F (Library, AFailedImportNamesTheFileAndKeepsTheList)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    EXPECT_EQ (add (getArchiveFolder().getChildFile ("missing.vendril")),
               "The soundbank 'missing.vendril' could not be opened.\n The specified file does not exist.");
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha"));
}

TEST_F (Library, LoadSoundbanksReadsTheListAnotherInstanceStored)
{
    // "Beta" is stored first, so the order expected below cannot come from the order of the rows.
    ASSERT_EQ (add (smallBank ("Beta", "9002"), "b.vendril"), "");
    ASSERT_EQ (add (smallBank ("Alpha"), "a.vendril"), "");

    VendrilLibraryDatabase other (folder.getChildFile ("data"));
    // Constructing an instance does not read the list; that takes a call to loadSoundbanks.
    EXPECT_EQ (other.getNumSoundbanks(), 0);
    other.loadSoundbanks();

    EXPECT_EQ (titlesOf (other), juce::StringArray ("Alpha", "Beta"));
    EXPECT_EQ (other.getSoundbank (1)->getSerialPrefix(), "9002");
    EXPECT_TRUE (other.getSoundbank (0)->isRandomEnabled());
    ASSERT_NE (other.getSoundbank (0)->getRootFolder(), nullptr);
    EXPECT_EQ (other.getSoundbank (0)->getRootFolder()->getUrl(), "vendril:Alpha");
}

TEST_F (Library, ALoadThatFailsSaysWhyAndKeepsTheListItHad)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    // Renaming the table makes the query fail while its rows survive, so the same list can be
    // loaded again once the name is back.
    ASSERT_TRUE (db->run ("ALTER TABLE Soundbank RENAME TO Unreadable"));

    // Only the opening words are compared, since the reason that follows depends on the database.
    EXPECT_TRUE (library->loadSoundbanks().startsWith ("The list of soundbanks could not be read:\n"));
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha"));

    ASSERT_TRUE (db->run ("ALTER TABLE Unreadable RENAME TO Soundbank"));
    EXPECT_EQ (library->loadSoundbanks(), "");
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha"));
}

TEST_F (Library, TheRandomReplacementFlagIsStoredInMemoryAndInTheRow)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    auto soundbank = library->getSoundbank (0);
    ASSERT_TRUE (soundbank->isRandomEnabled());

    EXPECT_EQ (soundbank->setRandomEnabled (false), "");

    EXPECT_FALSE (soundbank->isRandomEnabled());
    EXPECT_EQ (db->queryInt ("SELECT rndEnabled FROM Soundbank"), 0);
}

//==============================================================================
TEST_F (Library, RemovalDeletesEveryRowOfTheBankAndNothingElse)
{
    ASSERT_EQ (add (smallBank ("Alpha"), "a.vendril"), "");
    ASSERT_EQ (add (smallBank ("Beta", "9002"), "b.vendril"), "");
    // Tags all six samples, so that exactly three tags must be left after one bank is removed.
    ASSERT_TRUE (db->run ("INSERT INTO SampleTag (sampleId, tag) SELECT id, 'fav' FROM Sample"));
    // Both ids are fetched now because "Alpha" can no longer be looked up by title after the
    // removal.
    const auto alpha = idOf ("Alpha");
    const auto beta = idOf ("Beta");

    EXPECT_EQ (library->removeSoundbank ({ alpha }), "");

    for (const auto* table : { "Sample", "SoundbankFolder" })
    {
        EXPECT_EQ (db->queryInt ("SELECT count(*) FROM " + juce::String (table) + " WHERE soundbankId=" + juce::String (alpha)), 0);
        EXPECT_GT (db->queryInt ("SELECT count(*) FROM " + juce::String (table) + " WHERE soundbankId=" + juce::String (beta)), 0);
    }
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleTag"), 3);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleAncestor WHERE sampleId NOT IN (SELECT id FROM Sample)"), 0);
    // Beta's share: each sample in "Loops" has two ancestors, the folder and the root, and
    // "top.wav" has one, so 2 + 2 + 1.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM SampleAncestor"), 5);
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Beta"));
    EXPECT_EQ (library->getSampleByUrl ("vendril:Alpha/top.wav"), nullptr);
    EXPECT_EQ (library->createInputStream ("vendril:Alpha/top.wav"), nullptr);
    EXPECT_NE (library->getSampleByUrl ("vendril:Beta/top.wav"), nullptr);
}

TEST_F (Library, RemovingAnUnknownIdCommitsAndReportsNothing)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    EXPECT_EQ (library->removeSoundbank ({ 987654 }), "");
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha"));
    // sqlite_stat1 is the table that SQLite's ANALYZE fills, so its presence shows that statistics
    // exist even though no row matched the id.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1'"), 1) << "analysed";
}

TEST_F (Library, OptimizeRefreshesThePlannerStatistics)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    // Dropped first, so that any statistics found below must come from optimize.
    ASSERT_TRUE (db->run ("DROP TABLE IF EXISTS sqlite_stat1"));

    EXPECT_EQ (library->optimize(), "");
    EXPECT_GT (db->queryInt ("SELECT count(*) FROM sqlite_stat1 WHERE tbl='Sample'"), 0);
}

TEST_F (Library, AFailedRemovalLeavesEverythingAsItWasAndSaysWhy)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    const auto before = db->queryRows ("SELECT count(*), (SELECT count(*) FROM Sample), (SELECT count(*) FROM SampleAncestor) FROM SoundbankFolder");
    // Makes every delete from SoundbankFolder fail, so the removal breaks off there and whatever
    // it had deleted before must come back.
    ASSERT_TRUE (db->run ("CREATE TRIGGER keepFolders BEFORE DELETE ON SoundbankFolder BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"));

    // Kept to compare object identity below: a reload would put a new object in the list, even
    // with the same title.
    const auto soundbank = library->getSoundbank (0);
    // Delivers what the import still had queued, which the counter would otherwise mistake for an
    // announcement of the removal.
    vendril::test::pumpPendingMessages();
    ChangeCounter counter;
    library->addChangeListener (&counter);

    const auto error = library->removeSoundbank ({ idOf ("Alpha") });
    // Gives a wrongly sent announcement the chance to arrive; without this a count of zero would
    // prove nothing.
    vendril::test::pumpPendingMessages();
    library->removeChangeListener (&counter);

    EXPECT_TRUE (error.contains ("injected failure")) << error;
    EXPECT_EQ (db->queryRows ("SELECT count(*), (SELECT count(*) FROM Sample), (SELECT count(*) FROM SampleAncestor) FROM SoundbankFolder"), before);
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha"));
    EXPECT_EQ (library->getSoundbank (0).get(), soundbank.get()) << "the list is not reloaded";
    EXPECT_EQ (counter.changes, 0) << "nothing changed to announce";
    EXPECT_NE (library->createInputStream ("vendril:Alpha/top.wav"), nullptr);
}

TEST_F (Library, HeldItemsStayUsableWhenTheirSoundbankGoes)
{
    ASSERT_EQ (add (smallBank ("Alpha"), "a.vendril"), "");
    ASSERT_EQ (add (smallBank ("Beta", "9002"), "b.vendril"), "");

    // A folder with its children read, one never opened and a sample; the test reads no URL yet.
    VendrilLibraryItem::Ptr loops, unopened, sample;
    // The root has two children: "Loops" goes to loops and the other, "top.wav", to unopened.
    for (auto* child : library->getSoundbankByTitle ("Alpha")->getRootFolder()->getChildren())
        (child->getName() == "Loops" ? loops : unopened) = child;

    ASSERT_NE (loops, nullptr);
    ASSERT_NE (unopened, nullptr);
    // Asking for the children is what reads them. The same call is not made on unopened, so the
    // two cases stay apart.
    sample = loops->getChildren().getFirst();

    // Each step takes away more of what the items might lean on: the other bank, their own rows,
    // the loaded list and at last the library itself.
    EXPECT_EQ (library->removeSoundbank ({ idOf ("Beta") }), "");
    EXPECT_EQ (library->removeSoundbank ({ idOf ("Alpha") }), "");
    EXPECT_EQ (library->loadSoundbanks(), "");
    library.reset();

    for (auto* item : { loops.get(), unopened.get(), sample.get() })
    {
        auto* soundbankItem = dynamic_cast<SoundbankItem*> (item);
        ASSERT_NE (soundbankItem, nullptr) << item->getName();
        EXPECT_EQ (soundbankItem->getSoundbank()->getTitle(), "Alpha") << item->getName();
    }

    // The URLs are first asked for here, with the library already destroyed, so they must come
    // from what the items themselves hold.
    EXPECT_EQ (loops->getUrl(), "vendril:Alpha/Loops");
    EXPECT_EQ (unopened->getUrl(), "vendril:Alpha/top.wav");
    EXPECT_EQ (sample->getUrl(), "vendril:Alpha/Loops/01syn120_C_1.wav");
    EXPECT_EQ (sample->getName(), "01syn120_C_1.wav");
    EXPECT_EQ (loops->getChildren().size(), 2) << "read before";
    EXPECT_TRUE (unopened->getChildren().isEmpty()) << "its rows are gone";
}

//==============================================================================
TEST_F (Library, TheTopLevelListsThePresentBanksAndAnnouncesEveryRebuild)
{
    ChangeCounter counter;
    library->addChangeListener (&counter);

    // Loading an empty library still builds the top level, whose column then shows a placeholder
    // title.
    library->loadSoundbanks();
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ("<No results found in library>"));

    ASSERT_EQ (add (smallBank ("Alpha"), "a.vendril"), "");
    ASSERT_EQ (add (smallBank ("Beta", "9002"), "b.vendril"), "");
    EXPECT_EQ (urlsOf (library->getRootItem()->getChildren()), juce::StringArray ("vendril:Alpha", "vendril:Beta"));
    EXPECT_EQ (library->getColumnTitles(), juce::StringArray ("Library Content"));
    EXPECT_EQ (library->getRootItem()->getChildren()[0]->getParent(), library->getRootItem());

    // Only the archive disappears; its rows stay. The rebuilt top level leaves the bank out while
    // the list of soundbanks keeps it.
    ASSERT_TRUE (getArchiveFolder().getChildFile ("a.vendril").deleteFile());
    library->rebuildTopItems();
    EXPECT_EQ (urlsOf (library->getRootItem()->getChildren()), juce::StringArray ("vendril:Beta"));
    EXPECT_EQ (library->getNumSoundbanks(), 2) << "a missing soundbank stays installed";
    EXPECT_EQ (library->createInputStream ("vendril:Alpha/top.wav"), nullptr);

    // The broadcast is delivered asynchronously, so the count can only rise while messages are
    // pumped.
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return counter.changes > 0; }));
    library->removeChangeListener (&counter);
}

TEST_F (Library, ARebuildAskedForOnAnotherThreadHappensOnTheMessageThread)
{
    ASSERT_EQ (add (smallBank ("Alpha")), "");
    std::thread worker ([this] {
        std::atomic<double> workerProgress { 0.0 };
        library->addSoundbank (smallBank ("Beta", "9002").write (getArchiveFolder(), "b.vendril"), workerProgress);
    });
    // No messages are pumped between the join and the next two checks, so a queued rebuild cannot
    // have run yet.
    worker.join();

    // The list is already up to date when the worker ends; only the item tree waits for the
    // message thread.
    EXPECT_EQ (titlesOf (*library), juce::StringArray ("Alpha", "Beta"));
    EXPECT_EQ (library->getRootItem()->getChildren().size(), 1) << "not rebuilt off the message thread";
    EXPECT_TRUE (vendril::test::pumpMessagesUntil ([&] { return library->getRootItem()->getChildren().size() == 2; }));
}

TEST_F (Library, AnUnusableDataFolderIsReportedNotHidden)
{
    const auto blocker = folder.getChildFile ("blocked");
    // A plain file at this path keeps the folder from being created.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    const VendrilLibraryDatabase broken (blocker);
    // The constructor does not throw; it keeps the failure for the caller to ask for.
    EXPECT_TRUE (broken.getSchemaUpdateError().startsWith ("Failed to open database at ")) << broken.getSchemaUpdateError();
}

//==============================================================================
TEST_F (Library, ReadersOnOtherThreadsKeepWorkingWhileBanksComeAndGo)
{
    // "Alpha" stays installed throughout and must remain readable, while "Beta" is removed and
    // added again below.
    const auto bank = smallBank ("Alpha");
    ASSERT_EQ (add (bank, "a.vendril"), "");
    ASSERT_EQ (add (smallBank ("Beta", "9002"), "b.vendril"), "");

    std::atomic<bool> stop { false };
    std::atomic<int> opened { 0 };
    std::thread reader ([&] {
        while (! stop)
        {
            if (readAll (library->createInputStream ("vendril:Alpha/top.wav")) == bank.getBytes ("top.wav"))
                ++opened;
            for (int i = 0; i < library->getNumSoundbanks(); ++i)
            {
                // The count and the lookup are separate calls, so the list can shrink between them
                // and the index may then give null.
                if (auto soundbank = library->getSoundbank (i))
                {
                    EXPECT_TRUE (soundbank->getTitle().isNotEmpty());
                }
            }
        }
    });

    for (int round = 0; round < 5; ++round)
    {
        EXPECT_EQ (library->removeSoundbank ({ idOf ("Beta") }), "");
        EXPECT_EQ (add (getArchiveFolder().getChildFile ("b.vendril")), "");
        // Runs the queued messages between rounds, so that their work also overlaps with the
        // reader.
        vendril::test::pumpPendingMessages (5);
    }

    // The reader uses locals of this test by reference, so it must be stopped and joined before
    // they go.
    stop = true;
    reader.join();
    // Guards against a reader that never got a complete read.
    EXPECT_GT (opened.load(), 0);
}
} // namespace
