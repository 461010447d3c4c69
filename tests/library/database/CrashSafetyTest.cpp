/*
 * Kills a process in the middle of its writes to a library data folder, again and again, and
 * checks after each kill that the tables hold only complete changes. The test forks a child that
 * opens its own library on that folder and takes steps chosen by a seeded generator, sending one
 * byte through a pipe after each. The parent waits, kills and reaps the child, then queries the
 * database through the fixture's probe. The folder is not reset between rounds, so a later writer
 * starts from whatever the killed ones left.
 */
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/library/support/LibraryFixture.h"

#include <csignal>
#include <cstdlib>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

// Doubles as the sample count expectWholeRows demands of every soundbank, so a half-finished
// import or removal shows as a different number.
constexpr int samplesPerBank = 400;
constexpr int numSlots = 4;

/** The tag sets the writer gives a single sample; every sample's tags must be one of them. */
const juce::StringArray tagTexts[] = { { "a", "b" }, { "c" }, { "d", "e", "f" }, {} };

juce::File writeBank (const juce::File& folder, const juce::String& title)
{
    TestSoundbank bank (title);
    // Spreads the samples over eight folders of 50: i = 137 gives "F2/137syn120_a_1.wav".
    for (int i = 0; i < samplesPerBank; ++i)
        bank.addWav ("F" + juce::String (i / 50) + "/" + juce::String (i).paddedLeft ('0', 3) + "syn120_a_1.wav");

    return bank.write (folder, title + ".vendril");
}

/** A plug-in instance that writes without end: tags, ratings, userbanks created, updated, renamed
    and deleted, soundbanks imported and removed, in an order the seed fixes. Runs in a child
    process until it is killed; writes a byte to `stepPipe` after each step. */
[[noreturn]] void writeUntilKilled (const juce::File& dataFolder, const juce::Array<juce::File>& archives, unsigned seed, int stepPipe)
{
    // Opened here, after the fork, because an SQLite connection must not be carried from a parent
    // process into its child.
    VendrilLibraryDatabase library (dataFolder);
    library.loadSoundbanks();

    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> engine { new hrbControllableLib::BasicControllable() };
    for (int slot = 0; slot < numSlots; ++slot)
        engine->addParameter (hrbControllableLib::ParameterTypes::stringType().createParameter ("loop" + juce::String (slot) + ".fileName").get());

    std::mt19937 random (seed);
    // The count must be above zero, since it is the divisor; callers with a list that may be empty
    // check that first.
    const auto pick = [&random] (int count) { return (int) (random() % (unsigned) count); };
    const SQLiteDatabase database (library.getDatabase());

    for (int step = 0;; ++step)
    {
        // Read anew in every step, as imports and removals change which ids exist.
        const auto sampleIds = vendril::test::DatabaseProbe (database).queryStrings ("SELECT id FROM Sample");
        auto root = library.getUserbankRoot();
        root->refresh();
        juce::Array<Userbank*> userbanks;
        for (auto* child : root->getChildren())
            if (child->getItemType() == userbankItem)
                userbanks.add (dynamic_cast<Userbank*> (child));

        // Values 2 and 3 share a branch, so saving a userbank comes up twice as often as any other
        // kind of step; 6 lands in the default branch.
        switch (pick (7))
        {
            case 0:
                if (! sampleIds.isEmpty())
                    library.setTags ({ sampleIds[pick (sampleIds.size())].getLargeIntValue() },
                                     tagTexts[pick (4)].joinIntoString (" "));
                break;
            case 1:
                if (! sampleIds.isEmpty())
                    library.setRating ({ sampleIds[pick (sampleIds.size())].getLargeIntValue() }, pick (6));
                break;
            case 2:
            case 3:
                // The slots are filled before the engine is saved, so each save carries a fresh
                // mix of empty and named slots. The URLs need not name a real sample.
                for (int slot = 0; slot < numSlots; ++slot)
                    engine->getParameter ("loop" + juce::String (slot) + ".fileName")
                        ->getValue()
                        ->setFromString (pick (2) == 0 ? juce::String() : "vendril:K/x" + juce::String (pick (100)) + ".wav");

                // With no userbank to update the step creates one; otherwise it does either with
                // even odds.
                if (userbanks.isEmpty() || pick (2) == 0)
                    root->createUserbank ("U" + juce::String (step), *engine);
                else
                    userbanks[pick (userbanks.size())]->updateState (*engine);
                break;
            case 4:
                if (! userbanks.isEmpty())
                    userbanks[pick (userbanks.size())]->deleteUserbank();
                break;
            case 5:
            {
                // A folder with a userbank in it, renamed, so that the URLs below it move.
                root->createFolder ("D" + juce::String (step));
                UserbankFolder::Ptr created;
                for (auto* child : root->getChildren())
                    if (child->getItemType() == userbankFolderItem && child->getName() == "D" + juce::String (step))
                        created = dynamic_cast<UserbankFolder*> (child);

                if (created != nullptr)
                {
                    created->createUserbank ("V", *engine);
                    created->renameFolder ("R" + juce::String (step));
                }
                break;
            }
            default:
            {
                // Toggles the chosen bank: if it is installed it goes, otherwise it is imported.
                // The lookup works because writeBank names each file after its title, so
                // "K.vendril" leads to the bank "K".
                const auto& archive = archives[pick (archives.size())];
                if (auto installed = library.getSoundbankByTitle (archive.getFileNameWithoutExtension()))
                    library.removeSoundbank ({ installed->getId() });
                else
                {
                    std::atomic<double> progress { 0.0 };
                    library.addSoundbank (archive, progress);
                }
            }
        }
        // Sent only once the step has returned, so a parent that has read n bytes knows that n
        // steps are finished.
        const char stepDone = 's';
        if (::write (stepPipe, &stepDone, 1) != 1)
            std::_Exit (1);
    }
}

class CrashSafety : public LibraryFixture
{
protected:
    /** Every way a write cut short could show: the file's own check, soundbanks in part, rows
        that point nowhere, tags the writer never gave, slot rows that differ from the state. */
    void expectWholeRows (const juce::String& when)
    {
        SCOPED_TRACE (when);
        EXPECT_EQ (db->integrityCheck(), "ok");

        // Lists the banks whose sample count is not 400. An empty list means that each bank is
        // either wholly there or wholly gone.
        EXPECT_EQ (db->queryStrings ("SELECT title FROM Soundbank b WHERE (SELECT count(*) FROM Sample WHERE soundbankId=b.id)<>"
                                     + juce::String (samplesPerBank)),
                   juce::StringArray());

        // Four counts of orphaned rows, joined by "|". The slots' sampleUrl is left out on
        // purpose: the writer stores URLs such as "vendril:K/x42.wav" that match no sample.
        EXPECT_EQ (db->queryRows ("SELECT (SELECT count(*) FROM SampleAncestor WHERE sampleId NOT IN (SELECT id FROM Sample)"
                                  " OR folderId NOT IN (SELECT id FROM SoundbankFolder)),"
                                  " (SELECT count(*) FROM SampleTag WHERE sampleId NOT IN (SELECT id FROM Sample)),"
                                  " (SELECT count(*) FROM UserbankSample WHERE userbankId NOT IN (SELECT id FROM Userbank)),"
                                  " (SELECT count(*) FROM Sample WHERE soundbankId NOT IN (SELECT id FROM Soundbank))"),
                   juce::StringArray ("0|0|0|0"));

        // The inner query sorts the tags into the order tagTexts uses. A sample left with only two
        // of its three tags would give "d e", which matches no set. Samples without tags form no
        // group and are not visited.
        for (const auto& tags : db->queryStrings ("SELECT group_concat(tag, ' ') FROM (SELECT sampleId, tag FROM SampleTag ORDER BY sampleId, tag)"
                                                  " GROUP BY sampleId"))
        {
            bool written = false;
            for (const auto& text : tagTexts)
                written = written || text.joinIntoString (" ") == tags;
            EXPECT_TRUE (written) << tags;
        }

        // A userbank is stored twice, as XML and as one row per filled slot, and both must come
        // from the same save.
        for (const auto& row : db->queryRows ("SELECT id, stateXml FROM Userbank"))
        {
            // Only the first "|" separates the columns; later ones would belong to the XML.
            const auto id = row.upToFirstOccurrenceOf ("|", false, false);
            juce::StringArray expected;
            // A parameter "loop2.fileName" with the value "vendril:K/x7.wav" becomes
            // "2|vendril:K/x7.wav", and an empty slot expects no row. If the XML does not parse,
            // nothing is expected, so leftover slot rows fail the comparison.
            if (auto state = juce::parseXML (row.fromFirstOccurrenceOf ("|", false, false)))
                for (auto* controllable : state->getChildIterator())
                    for (auto* parameter : controllable->getChildIterator())
                        if (parameter->getStringAttribute ("value").isNotEmpty())
                            expected.add (parameter->getStringAttribute ("name").fromFirstOccurrenceOf ("loop", false, false).upToFirstOccurrenceOf (".", false, false)
                                          + "|" + parameter->getStringAttribute ("value"));

            EXPECT_EQ (db->queryRows ("SELECT loopIndex, sampleUrl FROM UserbankSample WHERE userbankId=" + id + " ORDER BY loopIndex"), expected)
                << "userbank " << id;
        }
    }
};

TEST_F (CrashSafety, AWriterKilledAtAnyMomentLeavesWholeRows)
{
    juce::Array<juce::File> archives;
    for (const auto* title : { "K", "L", "M" })
        archives.add (writeBank (getArchiveFolder(), title));

    const auto dataFolder = folder.getChildFile ("data");
    // The fixed seed repeats the same delays in every run, though where they catch the writer
    // still depends on the machine.
    std::mt19937 delays (20261214);
    int writesSeen = 0;

    // The first half of the kills come at a time after the start, wherever the writer then is (its
    // start included); the second half a few milliseconds after its first to fourth step, so that
    // kills amid writes are certain however slowly a loaded or sanitized machine runs it.
    for (unsigned kill = 0; kill < 24; ++kill)
    {
        int pipeEnds[2];
        ASSERT_EQ (pipe (pipeEnds), 0);
        const auto pid = fork();
        if (pid == 0)
        {
            close (pipeEnds[0]);
            // Does not return, so the child never reaches the parent's code below.
            writeUntilKilled (dataFolder, archives, kill, pipeEnds[1]);
        }

        ASSERT_GT (pid, 0);
        // Leaves the child with the only write end, so that read returns 0 instead of blocking
        // should the child end early.
        close (pipeEnds[1]);
        if (kill < 12)
        {
            // Between 20 and 199 ms.
            std::this_thread::sleep_for (std::chrono::milliseconds (20 + delays() % 180));
        }
        else
        {
            char steps[4];
            // Kill 12 waits for one byte, 13 for two, 15 for four, which is all that steps can
            // hold. A read may deliver fewer bytes than asked for, hence the loop.
            for (size_t wanted = 1 + kill % 4, got = 0; got < wanted;)
            {
                const auto count = read (pipeEnds[0], steps, wanted - got);
                if (count <= 0)
                    break;
                got += static_cast<size_t> (count);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (delays() % 20));
        }
        close (pipeEnds[0]);
        ::kill (pid, SIGKILL);
        int status = 0;
        // Waits until the process is gone, and its file locks with it, before the checks read the
        // database.
        waitpid (pid, &status, 0);
        // A child that exited by itself was not interrupted, so its round would prove nothing.
        ASSERT_TRUE (WIFSIGNALED (status)) << "the writer stopped on its own";

        expectWholeRows ("after kill " + juce::String (kill) + " (seed " + juce::String (kill) + ")");
        writesSeen += (int) db->queryInt ("SELECT (SELECT count(*) FROM Userbank) + (SELECT count(*) FROM SampleTag) + (SELECT count(*) FROM Soundbank)");
    }

    // An empty database would pass every check above, so this makes sure there was something to
    // check.
    EXPECT_GT (writesSeen, 0) << "the writer got to write";
}
} // namespace
