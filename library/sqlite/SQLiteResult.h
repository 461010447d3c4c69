#pragma once

#include <juce_core/juce_core.h>

class SQLiteStatement;

/** The row cursor of a statement. After SQLiteStatement::executeQuery the first next() hands out
    the row that the query already fetched; later calls step on. Valid while its statement lives. */
class SQLiteResult
{
public:
    explicit SQLiteResult (SQLiteStatement& owner) noexcept : statement (owner) {}
    virtual ~SQLiteResult() = default;

    /** Moves to the next row; false when there is none or a step failed. Once false, it stays
        false until the statement is executed again. */
    bool next();

    int getInt (int column) const;
    juce::int64 getInt64 (int column) const;
    bool getBool (int column) const { return getInt (column) != 0; }
    double getDouble (int column) const;

    /** The column's UTF-8 text; NULL reads as empty text. */
    juce::String getString (int column) const;
    bool isNull (int column) const;

    /** The number of columns of the statement's rows. */
    int getColumnCount() const;

private:
    friend class SQLiteStatement;

    SQLiteStatement& statement;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (SQLiteResult)
};
