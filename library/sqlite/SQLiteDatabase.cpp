/*
 * Supplies the database path and lock waits that connections are opened with. The default path is
 * shared by the whole process behind a spin lock, and a value copies it on construction, so a
 * later setDefaultPath() does not affect values that already exist.
 */
#include "library/sqlite/SQLiteDatabase.h"

#include "library/LibraryLimits.h"

namespace
{
struct DefaultPath
{
    juce::SpinLock lock;
    juce::String path;
};

DefaultPath& defaultPath()
{
    // Created on first use, so it is ready even for code that runs during static initialisation.
    static DefaultPath instance;
    return instance;
}
} // namespace

SQLiteDatabase::SQLiteDatabase()
    : SQLiteDatabase (getDefaultPath())
{
}

SQLiteDatabase::SQLiteDatabase (const juce::String& databasePath)
    : path (databasePath),
      busyTimeoutMilliseconds (defaultBusyTimeout()),
      writeLockWaitMilliseconds (LibraryLimits::importLockWaitMilliseconds)
{
}

SQLiteDatabase::SQLiteDatabase (const juce::String& databasePath, int busyTimeout)
    : path (databasePath), busyTimeoutMilliseconds (busyTimeout), writeLockWaitMilliseconds (busyTimeout)
{
}

void SQLiteDatabase::setDefaultPath (const juce::String& newPath)
{
    auto& shared = defaultPath();
    const juce::SpinLock::ScopedLockType hold (shared.lock);
    shared.path = newPath;
}

juce::String SQLiteDatabase::getDefaultPath()
{
    auto& shared = defaultPath();
    const juce::SpinLock::ScopedLockType hold (shared.lock);
    // The returned copy is made before the lock is released.
    return shared.path;
}

int SQLiteDatabase::defaultBusyTimeout() noexcept
{
    return LibraryLimits::busyTimeoutMilliseconds;
}
