/*
 * Exercises a tree of user folders, userbanks and their sample slots in a library database,
 * through the items as well as the rows behind them. The fixture fills three slots of an engine
 * and stores that state in three userbanks; the tests then change the engine or the tree and
 * compare URLs, names and rows. Items are mostly looked up by name from the root at each use, so
 * that a lookup after a write sees the tree as it then is. Triggers made by some tests force a
 * write to fail or check its order.
 */
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "library/LibraryLimits.h"
#include "library/items/SlotName.h"
#include "library/items/UserbankSample.h"
#include "tests/library/support/LibraryFixture.h"

#include <functional>

namespace
{
using vendril::test::LibraryFixture;

/** An engine root with the 72 "loopN.fileName" parameters, and a userbank tree with folder "F"
    holding folder "Sub" and userbank "B", and a userbank "F" beside the folder. */
class Userbanks : public LibraryFixture
{
public:
    // The slots of the engine are set first, as createUserbank stores the state it is given: the
    // userbanks F, F/B and F/Sub/C each get slots 0, 13 and 20.
    void SetUp() override
    {
        for (int slot = 0; slot < LibraryLimits::numSlots; ++slot)
            engine->addParameter (hrbControllableLib::ParameterTypes::stringType().createParameter ("loop" + juce::String (slot) + ".fileName").get());

        setSlot (0, "vendril:Test Bank/Loops/05syn100_a_1.WAV");
        setSlot (13, "vendril:B/x/abc.wav");
        setSlot (20, "C:\\Samples\\kick.wav");

        root = library->getUserbankRoot();
        ASSERT_EQ (root->createFolder ("F"), "");
        ASSERT_EQ (root->createFolder ("E"), "");
        ASSERT_EQ (root->createUserbank ("F", *engine), "");
        ASSERT_EQ (folder ("F").createFolder ("Sub"), "");
        ASSERT_EQ (folder ("F").createUserbank ("B", *engine), "");
        ASSERT_EQ (folder ("F", "Sub").createUserbank ("C", *engine), "");
    }

    // Changes the engine only; the stored rows stay as they are until a userbank is created or
    // updated from it.
    void setSlot (int slot, const juce::String& url) { engine->getParameter ("loop" + juce::String (slot) + ".fileName")->getValue()->setFromString (url); }

    /** The item along the path of names from the root, folders on the way and one of the kind at
        its end; fails the test when missing. */
    VendrilLibraryItem& item (const juce::StringArray& path, int kind)
    {
        VendrilLibraryItem* current = root.get();
        for (const auto& name : path)
        {
            // Compares addresses, not texts, so a folder on the way that has the same name as the
            // last entry is still looked for as a folder. The kind matters at the end too, since
            // "F" is both a folder and a userbank under the root.
            const auto wanted = &name == &path.getReference (path.size() - 1) ? kind : (int) userbankFolderItem;
            VendrilLibraryItem* next = nullptr;
            for (auto* child : current->getChildren())
                if (child->getName() == name && child->getItemType() == wanted)
                    next = child;

            if (next == nullptr)
            {
                // ADD_FAILURE records the failure without leaving the function, so a valid
                // reference still has to be returned.
                ADD_FAILURE() << "no " << name << " in " << current->getUrl();
                return *root;
            }

            current = next;
        }

        return *current;
    }

    UserbankFolder& folder (const juce::String& a, const juce::String& b = {})
    {
        // A dynamic_cast to a reference throws std::bad_cast when the item is of another class,
        // instead of giving a null pointer. Without b the path has a single entry.
        return dynamic_cast<UserbankFolder&> (item (b.isEmpty() ? juce::StringArray (a) : juce::StringArray (a, b), userbankFolderItem));
    }

    Userbank& userbank (const juce::StringArray& path) { return dynamic_cast<Userbank&> (item (path, userbankItem)); }

    juce::StringArray slotRows (const juce::String& userbankUrl) const
    {
        return db->queryRows ("SELECT loopIndex, name, sampleUrl FROM UserbankSample WHERE userbankId=(SELECT id FROM Userbank WHERE url="
                              + sqlQuote (userbankUrl) + ") ORDER BY loopIndex");
    }

    juce::StringArray tableCounts() const
    {
        // After SetUp this gives 3 folders, 3 userbanks and 9 slots, three for each userbank.
        return db->queryRows ("SELECT (SELECT count(*) FROM UserbankFolder), (SELECT count(*) FROM Userbank),"
                              " (SELECT count(*) FROM UserbankSample)");
    }

    juce::ReferenceCountedObjectPtr<hrbControllableLib::BasicControllable> engine { new hrbControllableLib::BasicControllable() };
    UserbankFolder::Ptr root;
};

TEST_F (Userbanks, SlotRowsNameTheSlotAndTheFileWithoutFolderAndExtension)
{
    // A leading space makes names without a sharp as wide as those with one, " C1" beside "C#2".
    // Only / separates folders here, so the backslash path of slot 20 keeps everything but its
    // extension.
    EXPECT_EQ (slotRows ("userbank:F/B"), juce::StringArray ({ "0| C1 - 05syn100_a_1|vendril:Test Bank/Loops/05syn100_a_1.WAV",
                                                               "13|C#2 - abc|vendril:B/x/abc.wav",
                                                               "20|G#2 - C:\\Samples\\kick|C:\\Samples\\kick.wav" }));

    juce::StringArray urls;
    for (auto* slot : userbank ({ "F", "B" }).getChildren())
        urls.add (slot->getUrl() + "=" + dynamic_cast<UserbankSample&> (*slot).getSampleUrl());

    EXPECT_EQ (urls, juce::StringArray ({ "usersample:F/B/0=vendril:Test Bank/Loops/05syn100_a_1.WAV", "usersample:F/B/13=vendril:B/x/abc.wav",
                                          "usersample:F/B/20=C:\\Samples\\kick.wav" }));
}

TEST_F (Userbanks, UrlsOfTheThreeKindsRoundTrip)
{
    EXPECT_EQ (folder ("F", "Sub").getUrl(), "userfolder:F/Sub");
    EXPECT_EQ (userbank ({ "F", "B" }).getUrl(), "userbank:F/B");
    EXPECT_EQ (userbank ({ "F" }).getUrl(), "userbank:F") << "the userbank beside the folder";
    EXPECT_EQ (db->queryStrings ("SELECT url FROM UserbankFolder ORDER BY url"), juce::StringArray ("userfolder:E", "userfolder:F", "userfolder:F/Sub"));
    EXPECT_EQ (db->queryStrings ("SELECT url FROM Userbank ORDER BY url"), juce::StringArray ("userbank:F", "userbank:F/B", "userbank:F/Sub/C"));

    // The 99 shows that the results go in front of what the array already holds. An empty slot
    // gives 0, the same number as slot 0 itself, so the number alone does not tell the two apart.
    juce::Array<int> slots { 99 };
    const auto state = library->resolveUserbankUrl ({ "usersample:F/B/13", "usersample:F/B/7", "usersample:F/B/0" }, slots);
    EXPECT_EQ (state, db->queryStrings ("SELECT stateXml FROM Userbank WHERE url='userbank:F/B'")[0]);
    EXPECT_TRUE (state.contains ("vendril:B/x/abc.wav"));
    EXPECT_EQ (slots, juce::Array<int> ({ 13, 0, 0, 99 })) << "slot 7 is empty; the earlier entry moves back";
}

TEST_F (Userbanks, UpdateStateLeavesExactlyTheCurrentSlots)
{
    setSlot (13, {});
    setSlot (5, "vendril:B/y.wav");
    auto& b = userbank ({ "F", "B" });
    // Reads the old children before the update, so that the calls after it show a second reading.
    // The size is 3 both times; the name at index 1, now slot 5 where slot 13 was, tells the lists
    // apart.
    ASSERT_EQ (b.getChildren().size(), 3);

    EXPECT_EQ (b.updateState (*engine), "");
    EXPECT_EQ (db->queryStrings ("SELECT loopIndex FROM UserbankSample WHERE userbankId=" + juce::String (b.getId()) + " ORDER BY loopIndex"),
               juce::StringArray ({ "0", "5", "20" }));
    EXPECT_EQ (b.getChildren().size(), 3) << "read again";
    EXPECT_EQ (b.getChildren()[1]->getName(), " F1 - y");
}

TEST_F (Userbanks, DeletingAUserbankRemovesItsSlotsFirstThenItself)
{
    // The trigger refuses to delete a userbank that still has slot rows, so the deletion below
    // succeeds only if it removes the slots first.
    ASSERT_TRUE (db->run ("CREATE TRIGGER slotsFirst BEFORE DELETE ON Userbank WHEN"
                          " (SELECT count(*) FROM UserbankSample WHERE userbankId=old.id) > 0"
                          " BEGIN SELECT RAISE(ABORT, 'slots remain'); END;"));

    EXPECT_EQ (userbank ({ "F", "B" }).deleteUserbank(), "");
    EXPECT_EQ (slotRows ("userbank:F/B"), juce::StringArray());
    EXPECT_EQ (db->queryStrings ("SELECT url FROM Userbank ORDER BY url"), juce::StringArray ("userbank:F", "userbank:F/Sub/C"));
    EXPECT_EQ (folder ("F").getChildren().size(), 1) << "the folder reads its children again";
}

TEST_F (Userbanks, ARenamedFolderMovesTheUrlsBelowItAndNothingElse)
{
    // The name is trimmed and its / becomes -, as a / would add a level to the URLs. The userbank
    // F beside the folder has to keep its URL, although the text after the colon starts the same.
    EXPECT_EQ (folder ("F").renameFolder (" G/H "), "");
    EXPECT_EQ (db->queryStrings ("SELECT url FROM UserbankFolder ORDER BY url"), juce::StringArray ("userfolder:E", "userfolder:G-H", "userfolder:G-H/Sub"));
    EXPECT_EQ (db->queryStrings ("SELECT url FROM Userbank ORDER BY url"),
               juce::StringArray ("userbank:F", "userbank:G-H/B", "userbank:G-H/Sub/C"));

    juce::Array<int> slots;
    EXPECT_TRUE (library->resolveUserbankUrl ({ "usersample:G-H/B/13" }, slots).isNotEmpty());
    // This makes one element with the value 13, not 13 elements.
    EXPECT_EQ (slots, juce::Array<int> (13));

    slots.clear();
    EXPECT_EQ (library->resolveUserbankUrl ({ "usersample:F/B/13" }, slots), "");
    EXPECT_EQ (slots, juce::Array<int> (0));

    EXPECT_EQ (userbank ({ "G-H", "Sub", "C" }).getUrl(), "userbank:G-H/Sub/C") << "items read afterwards agree with the rows";
}

TEST_F (Userbanks, AnEmptyFolderIsDeleted)
{
    EXPECT_EQ (folder ("E").deleteFolder(), "");
    EXPECT_EQ (db->queryStrings ("SELECT url FROM UserbankFolder ORDER BY url"), juce::StringArray ("userfolder:F", "userfolder:F/Sub"));

    juce::StringArray names;
    for (auto* child : root->getChildren())
        names.add (child->getUrl());
    EXPECT_EQ (names, juce::StringArray ("userfolder:F", "userbank:F")) << "folders first, then userbanks";
}

struct Refusal
{
    // Becomes part of the test's name, where GoogleTest allows no blanks or punctuation.
    const char* name;
    // Called from outside the fixture class, so the members it uses have to be public in
    // Userbanks.
    std::function<juce::String (Userbanks&)> act;
    const char* expected;
};

class UserbankRefusals : public Userbanks, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P (UserbankRefusals, SayWhyAndWriteNothing)
{
    // Names and URLs reveal a rename, which would leave the counts equal; the counts also take in
    // the slot rows, which this query does not read.
    const auto rows = db->queryRows ("SELECT name, url FROM UserbankFolder UNION ALL SELECT name, url FROM Userbank");
    const auto counts = tableCounts();

    EXPECT_EQ (GetParam().act (*this), GetParam().expected);
    EXPECT_EQ (db->queryRows ("SELECT name, url FROM UserbankFolder UNION ALL SELECT name, url FROM Userbank"), rows);
    EXPECT_EQ (tableCounts(), counts);
}

// Names are compared without regard to case, "f" against F and "b" against B, and blanks alone
// count as no name. A name is taken only within its own kind: SetUp itself puts a userbank F
// beside the folder F.
INSTANTIATE_TEST_SUITE_P (
    Cases, UserbankRefusals,
    ::testing::Values (
        Refusal { "EmptyFolderName", [] (Userbanks& fixture) { return fixture.root->createFolder ("   "); },
                  "You must enter a name for your new folder" },
        Refusal { "FolderNameTaken", [] (Userbanks& fixture) { return fixture.root->createFolder ("f"); }, "A folder named 'f' already exists here." },
        Refusal { "EmptyRename", [] (Userbanks& fixture) { return fixture.folder ("F").renameFolder (" "); }, "You must enter a name for your new folder" },
        Refusal { "RenameOntoASibling",
                  [] (Userbanks& fixture) { return fixture.folder ("E").renameFolder ("F"); },
                  "A folder named 'F' already exists here." },
        Refusal { "EmptyUserbankName", [] (Userbanks& fixture) { return fixture.root->createUserbank ("", *fixture.engine); },
                  "You must enter a name for your new userbank" },
        Refusal { "UserbankNameTaken", [] (Userbanks& fixture) { return fixture.folder ("F").createUserbank ("b", *fixture.engine); },
                  "A userbank named 'b' already exists here." },
        Refusal { "FolderNotEmpty", [] (Userbanks& fixture) { return fixture.folder ("F").deleteFolder(); }, "The folder 'F' is not empty." }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (Userbanks, AFailingWriteLeavesNothingBehindAndSaysWhy)
{
    // Made after SetUp, whose userbanks already hold slot 13. It refuses inserts only, so those
    // rows can still be deleted.
    ASSERT_TRUE (db->run ("CREATE TRIGGER noSlot13 BEFORE INSERT ON UserbankSample WHEN new.loopIndex=13"
                          " BEGIN SELECT RAISE(ABORT, 'slot refused'); END;"));
    const auto counts = tableCounts();

    // Slots 0, 13 and 20 are set, so the userbank row and slot 0 may be written before slot 13
    // fails. RAISE(ABORT) undoes just the statement it stops; for the earlier ones to go as well,
    // the whole write has to be rolled back.
    const auto error = root->createUserbank ("New", *engine);
    EXPECT_TRUE (error.contains ("slot refused")) << error;
    EXPECT_EQ (tableCounts(), counts) << "neither the userbank row nor slot 0 stays";

    const auto updateError = userbank ({ "F", "B" }).updateState (*engine);
    EXPECT_TRUE (updateError.contains ("slot refused")) << updateError;
    EXPECT_EQ (slotRows ("userbank:F/B").size(), 3) << "the old slots are back";
}

TEST_F (Userbanks, UnknownAndHostileUrlsResolveToNothing)
{
    juce::Array<int> slots;
    // An unknown userbank still gives a 0 for each URL, so the array keeps one entry per URL asked
    // for.
    EXPECT_EQ (library->resolveUserbankUrl ({ "usersample:Nowhere/X/3", "usersample:Nowhere/X/4" }, slots), "");
    EXPECT_EQ (slots, juce::Array<int> ({ 0, 0 }));

    slots.clear();
    // Slots run from 0 to 71, so 72 is just out of range. The first three URLs give 0 and do not
    // keep the last one from giving slot 20 and the state of its userbank.
    const auto state = library->resolveUserbankUrl ({ "usersample:F/B/1);DROP TABLE Sample;--", "usersample:F/B/72",
                                                      "usersample:F/B/-0", "usersample:F/B/20" },
                                                    slots);
    EXPECT_TRUE (state.isNotEmpty());
    EXPECT_EQ (slots, juce::Array<int> ({ 0, 0, 0, 20 }));
    EXPECT_EQ (db->integrityCheck(), "ok");
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM sqlite_master WHERE name='Sample'"), 1);
}

TEST_F (Userbanks, SlotNamesFollowTheKeyboard)
{
    // The octave is slot / 12 + 1 and the note is slot % 12 counted from C: 13 gives C# in octave
    // 2, and 71, the last slot, gives B in octave 6.
    const std::pair<int, const char*> names[] = { { 0, "C1" }, { 1, "C#1" }, { 11, "B1" }, { 12, "C2" }, { 13, "C#2" }, { 71, "B6" } };
    for (const auto& [slot, name] : names)
        EXPECT_EQ (getSlotName (slot), name) << slot;
}
} // namespace
