#pragma once

#include <juce_core/juce_core.h>

/** A value that names a database file and how long its connections wait for another connection's
    lock. Default construction takes the process-wide default path, which the library database sets
    once; tests construct it with a path of their own. */
class SQLiteDatabase
{
public:
    SQLiteDatabase();
    explicit SQLiteDatabase (const juce::String& path, int busyTimeoutMilliseconds = defaultBusyTimeout());
    virtual ~SQLiteDatabase() = default;

    SQLiteDatabase (const SQLiteDatabase&) = default;
    SQLiteDatabase& operator= (const SQLiteDatabase&) = default;

    const juce::String& getPath() const noexcept { return path; }
    int getBusyTimeoutMilliseconds() const noexcept { return busyTimeoutMilliseconds; }

    /** Replaces the process-wide default path that default-constructed values copy. */
    static void setDefaultPath (const juce::String& newPath);
    static juce::String getDefaultPath();

    static int defaultBusyTimeout() noexcept;

private:
    juce::String path;
    int busyTimeoutMilliseconds;
};
