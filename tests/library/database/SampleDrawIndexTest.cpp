/*
 * Checks the stored index from which similar samples are drawn. Each row ranks a sample by id,
 * from 0, among those with the same instrument abbreviation, sample type and soundbank. The stored
 * rows are compared with ranks computed afresh from the Sample table after imports, after a
 * removal and after a file without the index is opened again. The last test draws repeatedly
 * through the library and compares the results with complete lists of candidates.
 */
#include "tests/library/support/LibraryFixture.h"

namespace
{
using vendril::test::LibraryFixture;
using vendril::test::TestSoundbank;

// "cel" and "vcl" both name the instrument Cello; "syn" is a synthesizer.
class SampleDrawIndex : public LibraryFixture
{
protected:
    // Names the archive after the title, so banks added one after another do not overwrite each
    // other's file.
    void addBank (const juce::String& title, const juce::String& serial, std::initializer_list<const char*> paths)
    {
        TestSoundbank bank (title, serial);
        for (const auto* path : paths)
            bank.addWav (path);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ (add (bank, title.toLowerCase() + ".vendril"), "");
    }

    void addThreeBanks()
    {
        addBank ("Alpha", "9001", { "Loops/01cel120_C_1.wav", "Loops/02vcl120_C_1.wav", "Loops/03cel100_a_1.wav", "Shots/01vcl000_s_Hit.wav", "Loops/04syn120_C_1.wav" });
        addBank ("Beta", "9002", { "Loops/01vcl120_C_1.wav", "Loops/02vcl090_C_1.wav", "Loops/03syn120_C_1.wav" });
        addBank ("Gamma", "9003", { "Loops/01cel120_C_1.wav", "Shots/02cel000_s_Hit.wav" });
    }

    /** The draw index as stored, and as the ranks of the samples present now, one row per sample. */
    juce::StringArray storedRows() const
    {
        return db->queryRows ("SELECT id, soundbankId, instrAbbr, sampleType, rank FROM SampleDrawIndex ORDER BY id");
    }

    juce::StringArray expectedRows() const
    {
        // ROW_NUMBER starts at 1, hence the minus one. It reads only the Sample table, so it does
        // not depend on how the index was maintained.
        return db->queryRows ("SELECT id, soundbankId, instrAbbr, sampleType, ROW_NUMBER() OVER (PARTITION BY"
                              " instrAbbr, sampleType, soundbankId ORDER BY id) - 1 FROM Sample ORDER BY id");
    }

    void reopen()
    {
        // The probe goes before the library whose database it was made from. In the next line the
        // new library is constructed first, and only then does the assignment destroy the old one.
        db.reset();
        library = std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data"));
        db = std::make_unique<vendril::test::DatabaseProbe> (library->getDatabase());
        ASSERT_EQ (library->getSchemaUpdateError(), "");
        // Needed because a new instance starts with an empty list of soundbanks.
        ASSERT_EQ (library->loadSoundbanks(), "");
    }
};

TEST_F (SampleDrawIndex, RanksEverySampleInItsGroupThroughImportsAndRemovals)
{
    addThreeBanks();
    ASSERT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), 10);
    EXPECT_EQ (storedRows(), expectedRows());

    // The ranks of the remaining banks stay dense; a bank added afterwards starts its groups at 0.
    ASSERT_EQ (library->removeSoundbank ({ library->getSoundbankByTitle ("Beta")->getId() }), "");
    addBank ("Delta", "9004", { "Loops/01vcl120_C_1.wav", "Loops/02vcl120_C_1.wav" });

    // Ten samples, less Beta's three, plus Delta's two.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM Sample"), 9);
    EXPECT_EQ (storedRows(), expectedRows());
    // The first 0 is Alpha's "02vcl120_C_1.wav"; 0 and 1 are Delta's two samples, whose group
    // starts over because the soundbank differs. Alpha's "vcl" hit has another sample type and
    // does not appear.
    EXPECT_EQ (db->queryStrings ("SELECT rank FROM SampleDrawIndex WHERE instrAbbr='vcl' AND sampleType=2 ORDER BY id"),
               juce::StringArray ("0", "0", "1"));
}

TEST_F (SampleDrawIndex, AFileOfTheFormerVersionIsUpgradedInPlace)
{
    addThreeBanks();

    // The file as the former version left it: no draw index, and a sample written without one.
    for (const auto* sql : { "DROP TRIGGER SampleDrawIndex_insert", "DROP TRIGGER SampleDrawIndex_delete",
                             "DROP TRIGGER SampleDrawIndex_update", "DROP TABLE SampleDrawIndex",
                             "DELETE FROM SchemaVersion WHERE tableName='SampleDrawIndex'" })
        ASSERT_TRUE (db->run (sql)) << sql;

    const auto gamma = library->getSoundbankByTitle ("Gamma")->getId();
    // The insert trigger is gone by now, so this sample gets no index row until the file is opened
    // again.
    ASSERT_TRUE (db->run ("INSERT INTO Sample (name, url, soundbankId, instrAbbr, sampleType) VALUES ('03vcl120_C_1.wav',"
                          " 'vendril:Gamma/Loops/03vcl120_C_1.wav', "
                          + juce::String (gamma) + ", 'vcl', 2)"));
    // Taken after the insert, so the added sample is covered as well: eleven rows in all.
    const auto samplesBefore = db->queryRows ("SELECT * FROM Sample ORDER BY id");

    reopen();

    // Whole rows are compared, which shows that building the index leaves the samples themselves
    // alone.
    EXPECT_EQ (db->queryRows ("SELECT * FROM Sample ORDER BY id"), samplesBefore);
    EXPECT_EQ (storedRows(), expectedRows());
    EXPECT_EQ (storedRows().size(), samplesBefore.size());
    EXPECT_EQ (db->queryInt ("SELECT revision FROM SchemaVersion WHERE tableName='SampleDrawIndex'"), 0);
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM sqlite_master WHERE type='index' AND"
                             " name='idx_SampleDrawIndex_instrAbbr_sampleType_soundbankId_rank'"),
               1);
    // The three triggers dropped above, for insert, delete and update, must be back, or later
    // changes would leave the index behind.
    EXPECT_EQ (db->queryInt ("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND name LIKE 'SampleDrawIndex%'"), 3);

    // The sample written by the former version is drawn like the others.
    juce::StringArray drawn;
    // The draw is random, hence the repeats. With six candidates equally likely, 100 draws would
    // miss a given one about once in 80 million runs.
    for (int draw = 0; draw < 100; ++draw)
    {
        juce::StringArray families;
        drawn.addIfNotAlreadyThere (library->findSimilarSamples ({ "vendril:Gamma/Loops/01cel120_C_1.wav" }, families)[0]);
    }
    EXPECT_TRUE (drawn.contains ("vendril:Gamma/Loops/03vcl120_C_1.wav")) << drawn.joinIntoString (", ");
}

TEST_F (SampleDrawIndex, EveryCandidateAcrossBanksAndAbbreviationsIsDrawnAndTheOriginalNever)
{
    addThreeBanks();

    // The candidates are the complete expected set, not just examples, because the test also fails
    // if one of them is never drawn.
    struct Case
    {
        const char* original;
        juce::StringArray candidates;
    };

    // The three banks hold six cello loops under either abbreviation, so a cello loop has the
    // other five as candidates, whatever their tempo or key. The two hits have only each other,
    // and so do the two synthesizer loops.
    const Case cases[] = {
        { "vendril:Alpha/Loops/01cel120_C_1.wav",
          { "vendril:Alpha/Loops/02vcl120_C_1.wav", "vendril:Alpha/Loops/03cel100_a_1.wav",
            "vendril:Beta/Loops/01vcl120_C_1.wav", "vendril:Beta/Loops/02vcl090_C_1.wav",
            "vendril:Gamma/Loops/01cel120_C_1.wav" } },
        { "vendril:Gamma/Loops/01cel120_C_1.wav",
          { "vendril:Alpha/Loops/01cel120_C_1.wav", "vendril:Alpha/Loops/02vcl120_C_1.wav",
            "vendril:Alpha/Loops/03cel100_a_1.wav", "vendril:Beta/Loops/01vcl120_C_1.wav",
            "vendril:Beta/Loops/02vcl090_C_1.wav" } },
        { "vendril:Alpha/Shots/01vcl000_s_Hit.wav", { "vendril:Gamma/Shots/02cel000_s_Hit.wav" } },
        { "vendril:Beta/Loops/03syn120_C_1.wav", { "vendril:Alpha/Loops/04syn120_C_1.wav" } },
    };

    for (const auto& testCase : cases)
    {
        juce::StringArray drawn;
        for (int draw = 0; draw < 100; ++draw)
        {
            juce::StringArray families;
            const auto similar = library->findSimilarSamples ({ testCase.original }, families)[0];
            // Also catches the original being returned, as it is missing from its own list.
            ASSERT_TRUE (testCase.candidates.contains (similar)) << testCase.original << " gave " << similar;
            drawn.addIfNotAlreadyThere (similar);
        }

        // The order of the draws is random, so both lists are sorted before they are compared.
        drawn.sort (false);
        auto expected = testCase.candidates;
        expected.sort (false);
        EXPECT_EQ (drawn, expected) << testCase.original;
    }
}
} // namespace
