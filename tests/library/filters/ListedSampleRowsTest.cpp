/*
 * Checks that samples listed through LibraryFilterBpm become items that know their ids at once but
 * read their rows later, a page at a time. SetUp fills a database and gives the filter a
 * BrowsingConnection; listBand lists one band through it, and the tests compare the items with ids
 * worked out in C++ and with rows read directly by SQL. Rows not read yet depend on that
 * connection, so it must live as long as they are to be read.
 */
#include "library/LibraryLimits.h"
#include "library/filters/LibraryFilters.h"
#include "library/schema/DatabaseSchemaUpdate.h"
#include "library/soundbank/SoundbankSample.h"
#include "library/sqlite/SQLiteResult.h"
#include "library/sqlite/SQLiteStatement.h"
#include "tests/library/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using vendril::test::TestDatabase;

/** Three pages of samples in the band "120 - 130" (and a few in another band), spread over four
    folders whose URL order differs from the order of their ids, with every column a sample item
    shows set apart from sample to sample. */
class ListedSampleRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const LibrarySchema schema;
        ASSERT_EQ (updateDatabaseSchema (schema, db.get()), "");
        ASSERT_TRUE (db.run ("INSERT INTO Soundbank (id, title) VALUES (1, 'One'), (2, 'Two')"));

        for (int folder = 0; folder < (int) folderNames.size(); ++folder)
            ASSERT_TRUE (db.run ("INSERT INTO SoundbankFolder (id, name, url, soundbankId) VALUES (" + juce::String (folder + 1)
                                 + ", '" + folderNames[(size_t) folder] + "', 'vendril:One/" + folderNames[(size_t) folder] + "', 1)"));

        // Row i = 4, for example, becomes '196.wav' in soundbank 1 and folder 1 (Zeta), with
        // 'bse', bpm 124, key 'a', sampleType 2 and folderType 2, since 4 % 5 / 4 is 1. The names
        // of the first rows fall as their ids rise, so an order by name would not pass for one by
        // id. Every sixteenth row goes to the other band.
        ASSERT_TRUE (db.run ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + juce::String (numSamples)
                             + ") INSERT INTO Sample (id, name, url, soundbankId, parentId, instrAbbr, bpm, bpmGroup, key,"
                               " sampleType, folderType) SELECT i, printf('%03d', 200 - i) || '.wav', '', 1 + i % 2, 1 + (i * 7) % 4,"
                               " CASE i % 3 WHEN 0 THEN 'syn' WHEN 1 THEN 'bse' ELSE 'drm' END, 120 + i % 10,"
                               " CASE WHEN i % 16 = 0 THEN '090 - 100' ELSE '120 - 130' END, CASE i % 2 WHEN 0 THEN 'a' ELSE 'C' END,"
                               " 2 + i % 2, 1 + i % 5 / 4 FROM n"));
        // The URLs are built from the folder rows, so this needs parentId to be set already; row 3
        // gets 'vendril:One/alpha/197.wav'.
        ASSERT_TRUE (db.run ("UPDATE Sample SET url=(SELECT url FROM SoundbankFolder WHERE id=Sample.parentId) || '/' || name"));

        filter.setConnection (*connection);
    }

    /** The samples of the band "120 - 130" as the browser lists them. */
    VendrilLibraryItem::Array listBand()
    {
        SQLiteSelectBuilder builder;
        builder.setFrom ("Sample", "s");
        // An inner join drops samples whose instrAbbr has no Instrument row, so the abbreviations
        // written in SetUp must exist there for the listed count to agree.
        builder.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
        builder.setWhere ("s.bpmGroup=?", { juce::String ("120 - 130") });

        VendrilLibraryItem::Array items;
        filter.appendSamples (builder, nullptr, items);
        return items;
    }

    /** The ids of the band, in the URL order of their folders and by id within one. */
    std::vector<juce::int64> bandInFolderOrder() const
    {
        std::vector<juce::int64> ids;
        for (juce::int64 id = 1; id <= numSamples; ++id)
            if (id % 16 != 0)
                ids.push_back (id);

        // The index is SetUp's parentId less 1: ids 3, 7, 11 fall in alpha, 1, 5, 9 in beta, 2, 6,
        // 10 in Mid and 4, 8, 12 in Zeta.
        const auto folderName = [this] (juce::int64 id) { return juce::String (folderNames[(size_t) ((id * 7) % 4)]); };
        // Case is ignored, as a plain comparison would put Mid and Zeta before alpha. The stable
        // sort keeps the ids ascending within a folder, and the folder URLs differ only in their
        // names, so comparing names is enough.
        std::stable_sort (ids.begin(), ids.end(), [&] (juce::int64 a, juce::int64 b) {
            return folderName (a).compareIgnoreCase (folderName (b)) < 0;
        });
        return ids;
    }

    /** The sample read whole from its row, as a look-up by URL makes it. */
    SoundbankSample::Ptr readWhole (juce::int64 id)
    {
        // Queries the database directly, not through the listed items and their pages, so it shows
        // the row as it is at the time of the call; null when the id has no row.
        SQLiteStatement query (db.get(), juce::String ("SELECT ") + SoundbankSample::getColumnList()
                                             + " FROM Sample s JOIN Instrument i ON i.abbr=s.instrAbbr WHERE s.id=?");
        query.bindValues ({ id });
        auto& row = query.executeQuery();
        return row.next() ? new SoundbankSample (row.getString (0), nullptr, nullptr, row) : nullptr;
    }

    static void expectSameSample (SoundbankSample& listed, SoundbankSample& whole)
    {
        SCOPED_TRACE (whole.getUrl().toStdString());
        EXPECT_EQ (listed.getName(), whole.getName());
        EXPECT_EQ (listed.getUrl(), whole.getUrl());
        EXPECT_EQ (listed.getSoundbankId(), whole.getSoundbankId());
        EXPECT_EQ (listed.getInstrumentAbbr(), whole.getInstrumentAbbr());
        EXPECT_EQ (listed.getInstrumentFamily(), whole.getInstrumentFamily());
        EXPECT_EQ (listed.getInstrumentName(), whole.getInstrumentName());
        EXPECT_EQ (listed.getBpm(), whole.getBpm());
        EXPECT_EQ (listed.getKey(), whole.getKey());
        EXPECT_EQ (listed.isSingleShot(), whole.isSingleShot());
        EXPECT_EQ (listed.isConstructionKit(), whole.isConstructionKit());
    }

    // A limit of 100, say, would give 320 samples, of which 20 fall in the other band, leaving 300
    // to list.
    static constexpr int numSamples = 3 * LibraryLimits::listedSampleRowsPerRead + 20;
    const std::vector<const char*> folderNames { "Zeta", "alpha", "Mid", "beta" };

    // The order of these members matters: the connection is made from the database, and both it
    // and the filter are destroyed before the database is.
    TestDatabase db;
    std::unique_ptr<BrowsingConnection> connection = std::make_unique<BrowsingConnection> (db.get());
    LibraryFilterBpm filter;
};

TEST_F (ListedSampleRowsTest, ListsTheIdsInFolderUrlOrderAndReadsEachRowAsWhole)
{
    const auto items = listBand();
    const auto expected = bandInFolderOrder();
    ASSERT_EQ (items.size(), (int) expected.size());

    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ (items[i]->getId(), expected[(size_t) i]) << "row " << i;

    // Asked for out of order, across the pages: last row first, then every third, then the rest.
    std::vector<int> order;
    // With 10 items the order would be 9, 6, 3, 0 and then 1, 2, 4, 5, 7, 8.
    for (int i = items.size() - 1; i >= 0; i -= 3)
        order.push_back (i);
    for (int i = 0; i < items.size(); ++i)
        if (std::find (order.begin(), order.end(), i) == order.end())
            order.push_back (i);

    for (const auto i : order)
    {
        auto* listed = dynamic_cast<SoundbankSample*> (items.getObjectPointer (i));
        ASSERT_NE (listed, nullptr);
        const auto whole = readWhole (listed->getId());
        ASSERT_NE (whole, nullptr);
        expectSameSample (*listed, *whole);
    }
}

TEST_F (ListedSampleRowsTest, ARowIsReadWithItsPageWhenFirstAskedForAndKept)
{
    const auto items = listBand();
    const auto perRead = LibraryLimits::listedSampleRowsPerRead;
    ASSERT_GT (items.size(), perRead + 1);

    // Renamed after the listing: the rows read since show the new names.
    const auto rename = [this] (VendrilLibraryItem& item) {
        // On failure ASSERT_TRUE leaves only the lambda, and the test goes on. Taking the id must
        // not read the row, or the item would already hold its old name when the update runs.
        ASSERT_TRUE (db.run ("UPDATE Sample SET name='renamed' WHERE id=" + juce::String (item.getId())));
    };

    rename (*items[1]);
    EXPECT_EQ (items[0]->getName(), readWhole (items[0]->getId())->getName()) << "reads the first page";
    EXPECT_EQ (items[1]->getName(), "renamed") << "renamed before its page was read";

    rename (*items[2]);
    rename (*items[perRead]);
    EXPECT_NE (items[2]->getName(), "renamed") << "read with the first page, before the rename";
    EXPECT_EQ (items[perRead]->getName(), "renamed") << "on the second page, read now";
}

TEST_F (ListedSampleRowsTest, AnItemThatOutlivesItsConnectionKeepsWhatItReadAndReadsNothingMore)
{
    const auto items = listBand();
    // Asking for the URL reads the first page while the connection is there; the last item lies on
    // a later page and stays unread.
    const auto url = items[0]->getUrl();
    ASSERT_TRUE (url.startsWith ("vendril:One/alpha/"));

    connection.reset();

    EXPECT_EQ (items[0]->getUrl(), url);
    EXPECT_EQ (items.getLast()->getName(), "");
    EXPECT_EQ (items.getLast()->getId(), bandInFolderOrder().back()) << "its id it has from the listing";
}
} // namespace
