#pragma once

#include "library/sqlite/SQLiteConnection.h"

#include <memory>

/** A transaction on a connection of its own: BEGIN when constructed, COMMIT when it ends unless
    setFailed() was called, in which case it rolls back. Statements made on it must be destroyed
    before it.

    A transaction that writes should be opened with Lock::immediate: it then takes the write lock
    at BEGIN and waits there (up to the database value's write-lock wait) for another writer,
    instead of failing when it later tries to turn a read lock into a write lock. */
class SQLiteTransaction
{
public:
    enum class Lock
    {
        deferred,
        immediate
    };

    /** On the process-wide default database. */
    explicit SQLiteTransaction (Lock lock = Lock::deferred);
    explicit SQLiteTransaction (const SQLiteDatabase& database, Lock lock = Lock::deferred);

    /** Ends the transaction unless end() was called, then closes the connection. */
    virtual ~SQLiteTransaction();

    /** Whether BEGIN succeeded. When it did not, the connection is closed (so that no statement
        runs outside a transaction) and the transaction counts as failed. */
    bool hasBegun() const noexcept { return begun; }

    /** Whether BEGIN failed because another connection held the lock beyond the wait. */
    bool wasBusy() const noexcept { return busy; }

    /** The transaction will roll back when it ends. */
    void setFailed() noexcept { failed = true; }
    bool isFailed() const noexcept { return failed; }

    /** ROLLBACK when failed (returns false), else COMMIT (returns whether it succeeded; a COMMIT
        that fails is rolled back). Later calls return the first call's result. */
    bool end();

    /** Ends the transaction all or nothing: rolls back when any of its statements failed, else
        commits. Returns the error text, empty when it committed. */
    juce::String commitOrRollBack();

    bool hasErrors() const noexcept { return connection->hasErrors(); }
    juce::String getErrorText() const { return connection->getErrorText(); }

    SQLiteConnection& getConnection() noexcept { return *connection; }
    const SQLiteDatabase& getDatabase() const noexcept { return database; }

private:
    void begin (Lock lock);
    bool run (const char* sql);

    SQLiteDatabase database;
    std::unique_ptr<SQLiteConnection> connection;
    bool begun = false;
    bool busy = false;
    bool failed = false;
    bool ended = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (SQLiteTransaction)
};
