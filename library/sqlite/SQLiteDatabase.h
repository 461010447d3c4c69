#pragma once

#include <juce_core/juce_core.h>

/** A value that names a database file and how long its connections wait for another connection's
    lock: busyTimeoutMilliseconds for any statement, writeLockWaitMilliseconds for a writing
    transaction's BEGIN IMMEDIATE. With write-ahead logging only writers block each other, and a
    writer may hold the lock for a whole soundbank import, in this process or another; so a write
    waits as long as an import would (LibraryLimits::importLockWaitMilliseconds) rather than fail
    with "database is locked" after the busy timeout. Default construction takes the process-wide
    default path, which the library database sets once; tests construct it with a path of their
    own. */
class SQLiteDatabase
{
public:
    /** The default path, the default busy timeout and the import's write-lock wait. */
    SQLiteDatabase();

    /** The path, the default busy timeout and the import's write-lock wait. */
    explicit SQLiteDatabase (const juce::String& path);

    /** The path, and one wait for statements and for the write lock alike. */
    SQLiteDatabase (const juce::String& path, int busyTimeoutMilliseconds);

    virtual ~SQLiteDatabase() = default;

    SQLiteDatabase (const SQLiteDatabase&) = default;
    SQLiteDatabase& operator= (const SQLiteDatabase&) = default;

    const juce::String& getPath() const noexcept { return path; }
    int getBusyTimeoutMilliseconds() const noexcept { return busyTimeoutMilliseconds; }
    int getWriteLockWaitMilliseconds() const noexcept { return writeLockWaitMilliseconds; }

    /** Replaces the process-wide default path that default-constructed values copy. */
    static void setDefaultPath (const juce::String& newPath);
    static juce::String getDefaultPath();

    static int defaultBusyTimeout() noexcept;

private:
    juce::String path;
    int busyTimeoutMilliseconds;
    int writeLockWaitMilliseconds;
};
