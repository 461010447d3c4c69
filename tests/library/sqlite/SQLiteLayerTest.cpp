/*
 * Runs the SQLite wrapper against real databases and checks results, error lists and the stored
 * rows. The SQLiteLayer tests start from a table t with three rows, act through a statement or
 * transaction, and mostly read the outcome back with a separate query. Errors collect on the
 * connection, and a statement built on a transaction shares that transaction's connection, so
 * either object can be asked for them. Parameterised suites compare the text of built queries and
 * send awkward strings through bound parameters. The WriteLock tests set two connections against
 * each other from two threads.
 */
#include "library/sqlite/SQLiteSelectBuilder.h"
#include "library/sqlite/SQLiteStatement.h"
#include "library/sqlite/SQLiteTransaction.h"
#include "tests/library/support/TestDatabase.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using vendril::test::LogCapture;
using vendril::test::TestDatabase;

class SQLiteLayer : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on ids 1 to 3
    // with the names a to c.
    void SetUp() override
    {
        ASSERT_TRUE (db.run ("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"));
        ASSERT_TRUE (db.run ("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')"));
    }

    TestDatabase db;
};

TEST_F (SQLiteLayer, ExecuteOfAQueryThatYieldsARowIsAFailureWithThreeLoggedEntries)
{
    const LogCapture capture;
    SQLiteStatement statement (db.get(), "SELECT name FROM t");

    // 100 is SQLite's SQLITE_ROW: the step produced a row, while execute() counts only a statement
    // that runs to its end without one as a success.
    EXPECT_EQ (statement.execute(), 100);

    const auto& errors = statement.getConnection().getErrors();
    ASSERT_EQ (errors.size(), 3);
    EXPECT_EQ (errors[0], "SQLiteQuery failed to execute an inserting/updating/creating/altering query:");
    EXPECT_TRUE (errors[1].isNotEmpty());
    EXPECT_EQ (errors[2], " with sql: SELECT name FROM t");
    // The log must hold the same entries in the same order as the connection's list, so a
    // maintainer who changes one has to change the other.
    EXPECT_EQ (capture.linesOf ("SQLiteConnection", "ERROR"), errors);
    EXPECT_EQ (statement.getErrorText(), errors.joinIntoString ("\n"));
}

TEST_F (SQLiteLayer, AStatementThatDoesNotPrepareFailsEveryWayWithoutStepping)
{
    SQLiteStatement statement (db.get(), "SELEC name FROM t");

    EXPECT_FALSE (statement.isPrepared());
    EXPECT_EQ (statement.execute(), -1);
    EXPECT_EQ (statement.executeInsert(), -1);
    EXPECT_FALSE (statement.executeQuery().next());

    const auto& errors = statement.getConnection().getErrors();
    // The three entries come from the failed preparation alone. The execute, insert and query
    // calls above return their failure values without adding to the list.
    ASSERT_EQ (errors.size(), 3);
    EXPECT_EQ (errors[0], "SQLiteQuery failed to prepare statement:");
    EXPECT_TRUE (errors[1].contains ("syntax error")) << errors[1];
    EXPECT_EQ (errors[2], " in sql: SELEC name FROM t");
}

TEST_F (SQLiteLayer, ResetAndNewBindingsGiveAFreshCursor)
{
    SQLiteStatement statement (db.get(), "SELECT name FROM t WHERE id>=? ORDER BY id");

    statement.bindInt (1, 1);
    auto& rows = statement.executeQuery();
    ASSERT_TRUE (rows.next());
    EXPECT_EQ (rows.getString (0), "a");
    ASSERT_TRUE (rows.next());
    EXPECT_EQ (rows.getString (0), "b");

    // The cursor has read two of three rows, so the statement is still in the middle of its run,
    // and SQLite refuses new bindings until it is reset.
    statement.reset();
    // The new value replaces the 1 bound at the same index, so only the row with id 3 matches now.
    statement.bindInt64 (1, 3);
    auto& again = statement.executeQuery();
    ASSERT_TRUE (again.next());
    EXPECT_EQ (again.getString (0), "c");
    EXPECT_FALSE (again.next());
    // Stepping a finished SQLite statement again can start it over, so the repeated call checks
    // that the cursor stays at its end instead of giving "c" once more.
    EXPECT_FALSE (again.next());
    EXPECT_FALSE (statement.getConnection().hasErrors());
}

TEST_F (SQLiteLayer, ColumnGettersReadTheCurrentRowAndNullAsEmpty)
{
    // The five columns cover an integer, a text, a NULL, a number too large for 32 bits and a
    // fraction. Columns count from 0, whereas bound parameters count from 1.
    SQLiteStatement statement (db.get(), "SELECT id, name, NULL, 5000000000, 2.5 FROM t WHERE id=2");
    auto& row = statement.executeQuery();
    ASSERT_TRUE (row.next());

    EXPECT_EQ (row.getColumnCount(), 5);
    EXPECT_EQ (row.getInt (0), 2);
    EXPECT_TRUE (row.getBool (0));
    EXPECT_EQ (row.getString (1), "b");
    EXPECT_TRUE (row.isNull (2));
    // A NULL reads as "" or 0, the same as a real empty text or zero, so isNull() is what tells
    // them apart.
    EXPECT_EQ (row.getString (2), "");
    EXPECT_EQ (row.getInt (2), 0);
    EXPECT_EQ (row.getInt64 (3), 5000000000LL);
    EXPECT_DOUBLE_EQ (row.getDouble (4), 2.5);
}

TEST_F (SQLiteLayer, BoundTextIsCopiedSoATemporaryMayBeBound)
{
    {
        SQLiteStatement insert (db.get(), "INSERT INTO t VALUES (NULL, ?)");
        // The joined string dies at the end of this line, before the insert runs, so the statement
        // must have its own copy by then.
        insert.bindString (1, juce::String ("temporary-") + juce::String (42));

        // Reuse the freed memory before the statement runs.
        juce::StringArray churn;
        for (int i = 0; i < 1000; ++i)
            churn.add (juce::String::repeatedString ("x", 16) + juce::String (i));

        // The NULL id lets SQLite assign the next one, 4 after the three rows of SetUp, and the
        // query below looks for that id. A failed insert would give -1.
        EXPECT_GT (insert.executeInsert(), 0);
    }

    EXPECT_EQ (db.queryStrings ("SELECT name FROM t WHERE id=4"), juce::StringArray ("temporary-42"));
}

TEST_F (SQLiteLayer, SetFailedRollsBackAndEndReportsIt)
{
    {
        // The immediate lock takes the write lock when the transaction begins instead of at its
        // first write.
        SQLiteTransaction transaction (db.get(), SQLiteTransaction::Lock::immediate);
        SQLiteStatement (transaction, "DELETE FROM t").execute();
        transaction.setFailed();
        EXPECT_FALSE (transaction.end());
        // A second end() must report the same failure again and not turn it into a success.
        EXPECT_FALSE (transaction.end());
    }

    // The DELETE had removed all three rows inside the transaction, so a count of 3 shows that it
    // was undone.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM t"), 3);
}

TEST_F (SQLiteLayer, ATransactionCommitsWhenItGoesEvenAfterAFailedStatement)
{
    {
        // Nothing calls end() in this block, so the commit has to come from the destructor at the
        // closing brace.
        SQLiteTransaction transaction (db.get());
        SQLiteStatement (transaction, "DELETE FROM t WHERE id=1").execute();
        // A failed statement is recorded as an error but does not mark the transaction as failed;
        // only setFailed() does that in these tests. The earlier DELETE therefore still counts,
        // which leaves 3 - 1 = 2 rows.
        SQLiteStatement (transaction, "DELETE FROM missing").execute();
        EXPECT_TRUE (transaction.hasErrors());
        EXPECT_TRUE (transaction.getErrorText().contains ("no such table: missing"));
    }

    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM t"), 2);
}

TEST (SQLiteConnection, AFileThatCannotBeOpenedMakesEveryStatementFail)
{
    const vendril::test::TemporaryFolder folder;
    // SQLite creates a missing file but not missing folders, so opening this path must fail.
    const SQLiteDatabase database (folder.getChildFile ("no/such/folder/x.db").getFullPathName());

    SQLiteTransaction transaction (database);
    SQLiteStatement statement (transaction, "SELECT 1");

    EXPECT_EQ (statement.execute(), -1);
    const auto& errors = transaction.getConnection().getErrors();
    // One entry comes from the failed open and three from the statement that could not be prepared
    // on that connection. Starting the transaction adds none of its own.
    ASSERT_EQ (errors.size(), 4);
    EXPECT_TRUE (errors[0].startsWith ("Failed to open database at " + database.getPath() + ": ")) << errors[0];
    EXPECT_EQ (errors[1], "SQLiteQuery failed to prepare statement:");
    // Without a database there is nothing to commit, so end() reports failure even though
    // setFailed() was not called.
    EXPECT_FALSE (transaction.end());
}

TEST (SQLiteConnection, AnEmptyPathIsRefusedInsteadOfOpeningATemporaryFile)
{
    // SQLite takes an empty file name as a request for a private temporary database, in which this
    // CREATE would succeed and the data would vanish with the connection.
    SQLiteStatement statement (SQLiteDatabase (""), "CREATE TABLE t(x)");
    EXPECT_EQ (statement.execute(), -1);
    // The path is empty, so nothing stands between "at " and the colon.
    EXPECT_TRUE (statement.getErrorText().startsWith ("Failed to open database at : "));
}

//==============================================================================
struct BuilderCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void (SQLiteSelectBuilder&)> build;
    const char* expected;
};

class SelectBuilderText : public ::testing::TestWithParam<BuilderCase>
{
};

TEST_P (SelectBuilderText, BuildsTheExpectedText)
{
    SQLiteSelectBuilder builder;
    GetParam().build (builder);
    EXPECT_EQ (builder.toSql(), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SelectBuilderText,
    ::testing::Values (
        BuilderCase { "ColumnsAndFromOnly",
                      [] (auto& b) { b.setColumns ("s.name, s.id"); b.setFrom ("Sample", "s"); },
                      "SELECT s.name, s.id FROM Sample s" },
        BuilderCase { "SameTableAndAliasJoinedOnce",
                      [] (auto& b) {
                          b.setColumns ("*");
                          b.setFrom ("Sample", "s");
                          b.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
                          // The table differs from the line above only in case, yet it must count
                          // as the same join, because SQLite's table names ignore case. A second
                          // clause with the alias i would make the column references ambiguous.
                          b.innerJoin ("instrument", "i", "i.abbr=s.instrAbbr");
                      },
                      "SELECT * FROM Sample s INNER JOIN Instrument i ON i.abbr=s.instrAbbr" },
        BuilderCase { "AnotherAliasAddsAClause",
                      [] (auto& b) {
                          b.setColumns ("*");
                          b.setFrom ("Sample", "s");
                          b.innerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
                          // A different alias makes this a join of its own, although the table is
                          // already in the query. It refers to i, so the clauses must keep the
                          // order in which they were added.
                          b.leftJoin ("Instrument", "ri", "ri.name=i.name");
                      },
                      "SELECT * FROM Sample s INNER JOIN Instrument i ON i.abbr=s.instrAbbr"
                      " LEFT JOIN Instrument ri ON ri.name=i.name" },
        BuilderCase { "WhereGroupAndOrder",
                      [] (auto& b) {
                          b.setColumns ("s.key,count(1)");
                          b.setFrom ("Sample", "s");
                          b.appendWhere ("s.bpm>", 100);
                          // A number is appended right behind the text, so the caller writes the
                          // AND and its spaces. The cast keeps a value beyond 32 bits whole.
                          b.appendWhere (" AND s.soundbankId=", (juce::int64) 5000000000LL);
                          b.setGroupBy ("s.key");
                          b.setOrderBy ("s.key");
                      },
                      "SELECT s.key,count(1) FROM Sample s WHERE s.bpm>100 AND s.soundbankId=5000000000"
                      " GROUP BY s.key ORDER BY s.key" },
        BuilderCase { "AppendedTextEndsWithASpace",
                      [] (auto& b) {
                          b.setColumns ("*");
                          b.setFrom ("Sample", "s");
                          b.appendWhere ("s.rating>=3");
                          // The form without a value adds a space after each piece, so this AND
                          // needs none in front, and the expected text ends with one.
                          b.appendWhere ("AND s.bpm>0");
                      },
                      "SELECT * FROM Sample s WHERE s.rating>=3 AND s.bpm>0 " }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (SQLiteLayer, BuilderCarriesItsBoundValuesInTextOrder)
{
    ASSERT_TRUE (db.run ("CREATE TABLE u(id INTEGER PRIMARY KEY, tId INTEGER, label TEXT)"));
    ASSERT_TRUE (db.run ("INSERT INTO u VALUES (1,1,'x'),(2,2,'y'),(3,3,'x')"));

    SQLiteSelectBuilder builder;
    builder.setColumns ("t.name");
    builder.setFrom ("t", "t");
    // This placeholder stands in the JOIN clause and so comes before the one in WHERE. The values
    // must therefore be bound as 'x' and then 1.
    builder.innerJoin ("u", "u", "u.tId=t.id AND u.label=?", { juce::String ("x") });
    builder.appendWhereBound ("t.id<>?", { (juce::int64) 1 });
    builder.setOrderBy ("t.id");

    SQLiteStatement query (db.get(), builder.toSql());
    // The result is the next free parameter index, not the number of values: counting starts at 1
    // and two values were bound, so 3 follows.
    EXPECT_EQ (builder.bindValues (query), 3);

    juce::StringArray names;
    auto& rows = query.executeQuery();
    while (rows.next())
        names.add (rows.getString (0));

    // The label 'x' leaves the rows with ids 1 and 3, and the WHERE condition drops id 1.
    EXPECT_EQ (names, juce::StringArray ("c"));
}

TEST_F (SQLiteLayer, ConditionsPutInFrontOrBehindKeepTheirValuesInTextOrder)
{
    SQLiteSelectBuilder builder;
    builder.setColumns ("t.name");
    builder.setFrom ("t", "t");
    builder.setWhere ("t.id<>?", { (juce::int64) 1 });
    builder.addCondition ({ "t.name<>?", { juce::String ("c") } });
    // The condition goes to the front of the text, so its value 3 has to move in front of the 1
    // that was set earlier.
    builder.prependCondition ({ "t.id<?", { (juce::int64) 3 } });
    // Empty conditions, added at either end, must leave no stray AND and no value behind.
    builder.addCondition ({});
    builder.prependCondition ({});
    builder.addCondition (sqlInList ("t.id", { (juce::int64) 2, (juce::int64) 3 }));

    EXPECT_EQ (builder.getWhere(), "t.id<? AND t.id<>? AND t.name<>? AND t.id IN (?,?)");
    // In text order the values are 3, 1, 'c', 2 and 3. Bound in the order of the calls, the first
    // condition would become t.id<1 and no row would match.
    EXPECT_EQ (builder.getWhereCondition().values.size(), 5u);

    SQLiteStatement query (db.get(), builder.toSql());
    builder.bindValues (query);
    auto& rows = query.executeQuery();
    ASSERT_TRUE (rows.next());
    // Of the ids below 3, the second condition drops 1. Row 2 is named b, not c, and is in the
    // list, so it alone remains.
    EXPECT_EQ (rows.getString (0), "b");
    EXPECT_FALSE (rows.next());
}

TEST (SqlQuote, DoublesApostrophesAndWrapsTheText)
{
    EXPECT_EQ (sqlQuote (""), "''");
    EXPECT_EQ (sqlQuote ("it's"), "'it''s'");
    // Each of the two apostrophes is doubled, which makes four, and the enclosing pair brings the
    // text to six.
    EXPECT_EQ (sqlQuote ("''"), "''''''");
}

//==============================================================================
class HostileValue : public ::testing::TestWithParam<juce::String>
{
protected:
    TestDatabase db;
};

TEST_P (HostileValue, RoundTripsAsABoundValueAndLeavesTheFileIntact)
{
    ASSERT_TRUE (db.run ("CREATE TABLE Sample(id INTEGER PRIMARY KEY, name TEXT, url TEXT COLLATE NOCASE)"));
    const auto& value = GetParam();

    {
        SQLiteTransaction transaction (db.get(), SQLiteTransaction::Lock::immediate);
        SQLiteStatement insert (transaction, "INSERT INTO Sample VALUES (NULL, ?, ?)");
        insert.bindString (1, value);
        insert.bindString (2, "vendril:" + value);
        // The table was just created, so its first row gets id 1.
        EXPECT_EQ (insert.executeInsert(), 1);
        EXPECT_TRUE (transaction.end());
    }

    // Both columns are matched with = and bound values, so % and _ stand for themselves, as they
    // would not in a LIKE pattern.
    SQLiteStatement query (db.get(), "SELECT name, url FROM Sample WHERE name=? AND url=?");
    query.bindString (1, value);
    query.bindString (2, "vendril:" + value);
    auto& row = query.executeQuery();
    ASSERT_TRUE (row.next());
    EXPECT_EQ (row.getString (0), value);
    EXPECT_EQ (row.getString (1), "vendril:" + value);
    EXPECT_FALSE (row.next());

    // Still finding the table with its one row shows that no part of the value was run as SQL.
    EXPECT_EQ (db.queryInt ("SELECT count(*) FROM Sample"), 1);
    EXPECT_EQ (db.integrityCheck(), "ok");
}

// The tests are named by index because the values hold characters that a test name may not
// contain. The last value is 5 × 4000 = 20000 characters long, with an apostrophe in every repeat.
INSTANTIATE_TEST_SUITE_P (Values, HostileValue,
                          ::testing::Values (juce::String ("'"), juce::String ("it''s"), juce::String ("%"),
                                             juce::String ("_"), juce::String ("';DROP TABLE Sample;--"),
                                             juce::String ("\"quoted\""), juce::String ("back\\slash"),
                                             juce::String (""), juce::String ("line\nbreak\ttab"),
                                             juce::String (juce::CharPointer_UTF8 ("\xc3\x9cml\xc3\xa4ut \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5")),
                                             juce::String::repeatedString ("long'", 4000)),
                          [] (const auto& testInfo) { return "Value" + std::to_string (testInfo.index); });

//==============================================================================
// One connection holds the write lock while a second one asks for it.
class WriteLock : public ::testing::Test
{
protected:
    // Returns once another thread has the write lock. That thread keeps it until released is
    // signalled or the given time is over, and then commits as its transaction goes out of scope.
    void holdLockFor (const SQLiteDatabase& database, int milliseconds)
    {
        // The database is captured by value, so the thread does not depend on the caller's
        // reference after this method returns.
        holder = std::thread ([this, database, milliseconds] {
            SQLiteTransaction transaction (database, SQLiteTransaction::Lock::immediate);
            SQLiteStatement (transaction, "INSERT INTO t VALUES (NULL, 'first')").execute();
            // Signalled only after the insert, so the waiting test cannot ask for the lock before
            // this thread holds it.
            locked.signal();
            released.wait (milliseconds);
        });

        locked.wait();
    }

    void TearDown() override
    {
        // Lets the holder finish at once even when an assertion ended the test early. Destroying a
        // thread that is still joinable would terminate the program.
        released.signal();
        if (holder.joinable())
            holder.join();
    }

    std::thread holder;
    juce::WaitableEvent locked, released;
};

TEST_F (WriteLock, ASecondWriterWaitsForTheFirstAndThenSucceeds)
{
    // The timeout is far longer than the 300 ms for which the lock is held, so the second writer
    // can wait it out.
    const TestDatabase db (10000);
    ASSERT_TRUE (db.run ("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"));
    holdLockFor (db.get(), 300);

    SQLiteTransaction second (db.get(), SQLiteTransaction::Lock::immediate);
    SQLiteStatement (second, "INSERT INTO t VALUES (NULL, 'second')").execute();
    EXPECT_TRUE (second.end());
    EXPECT_FALSE (second.hasErrors()) << second.getErrorText();

    // Afterwards the thread is no longer joinable, which TearDown checks before joining.
    holder.join();
    // The second writer could insert only after the first had committed, so the ids follow that
    // order.
    EXPECT_EQ (db.queryStrings ("SELECT name FROM t ORDER BY id"), juce::StringArray ("first", "second"));
}

TEST_F (WriteLock, ASecondWriterReportsALockedDatabaseAfterTheTimeoutAndWritesNothing)
{
    const TestDatabase db (100);
    ASSERT_TRUE (db.run ("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"));
    // The long hold outlasts the second writer's timeout by far. It is only an upper bound, as the
    // signal below ends it early.
    holdLockFor (db.get(), 60000);

    {
        SQLiteTransaction second (db.get(), SQLiteTransaction::Lock::immediate);
        SQLiteStatement insert (second, "INSERT INTO t VALUES (NULL, 'second')");
        // The SQL is valid, but the transaction did not get its lock, so the statement gives -1
        // like one that cannot be prepared.
        EXPECT_EQ (insert.execute(), -1);
        EXPECT_TRUE (second.getErrorText().contains ("database is locked")) << second.getErrorText();
        EXPECT_FALSE (second.end());
    }

    // Must come before the join, which would otherwise wait for the rest of the 60 seconds.
    released.signal();
    holder.join();
    EXPECT_EQ (db.queryStrings ("SELECT name FROM t"), juce::StringArray ("first"));
}
} // namespace
