#pragma once

#include "library/sqlite/SQLiteValue.h"

#include <vector>

class SQLiteStatement;

/** A piece of WHERE text with the values bound to its "?", in their order. */
struct SQLiteCondition
{
    juce::String text;
    std::vector<SQLiteValue> values;

    bool isEmpty() const noexcept { return text.isEmpty(); }
};

/** Builds the text of a SELECT statement from six parts and carries the values bound to the
    parameters ("?") of its join conditions and WHERE text, in the order they appear. A table is
    joined once under one alias. */
class SQLiteSelectBuilder
{
public:
    void setColumns (const juce::String& text) { columns = text; }
    void setFrom (const juce::String& table, const juce::String& alias) { from = table + " " + alias; }

    void innerJoin (const juce::String& table, const juce::String& alias, const juce::String& condition,
                    std::vector<SQLiteValue> conditionValues = {});
    void leftJoin (const juce::String& table, const juce::String& alias, const juce::String& condition,
                   std::vector<SQLiteValue> conditionValues = {});

    /** Replaces the WHERE text and drops the values bound to the old one. */
    void setWhere (const juce::String& text, std::vector<SQLiteValue> values = {});

    /** Appends text and a space. */
    void appendWhere (const juce::String& text);

    /** Appends text directly followed by the number in decimal. */
    void appendWhere (const juce::String& text, int number);
    void appendWhere (const juce::String& text, juce::int64 number);

    /** Appends text, which holds one "?" per value, and a space; the values are bound to them. */
    void appendWhereBound (const juce::String& text, std::vector<SQLiteValue> values);

    /** Joins the condition to the WHERE text with " AND " (or makes it the WHERE text); its
        values follow the values already carried. */
    void addCondition (const SQLiteCondition& condition);

    /** Puts the condition in front of the WHERE text, joined with " AND ", and its values in front
        of the values already carried. */
    void prependCondition (const SQLiteCondition& condition);

    /** The WHERE text with its values. */
    SQLiteCondition getWhereCondition() const { return { where, whereValues }; }

    void setGroupBy (const juce::String& text) { groupBy = text; }
    void setOrderBy (const juce::String& text) { orderBy = text; }

    /** The SELECT text, without a trailing semicolon. */
    juce::String toSql() const;

    /** Binds the carried values from parameter firstIndex on; returns the next free index. */
    int bindValues (SQLiteStatement& statement, int firstIndex = 1) const;

    const juce::String& getColumns() const noexcept { return columns; }
    const juce::String& getFrom() const noexcept { return from; }
    const juce::String& getJoins() const noexcept { return joins; }
    const juce::String& getWhere() const noexcept { return where; }
    const juce::String& getGroupBy() const noexcept { return groupBy; }
    const juce::String& getOrderBy() const noexcept { return orderBy; }

private:
    void join (const char* kind, const juce::String& table, const juce::String& alias,
               const juce::String& condition, std::vector<SQLiteValue> conditionValues);

    juce::String columns, from, joins, where, groupBy, orderBy;
    juce::StringPairArray joinedAliases { true };
    std::vector<SQLiteValue> joinValues, whereValues;
};

/** "expression IN (?,…)" with one parameter per value; "IN ()" for none, which matches nothing. */
SQLiteCondition sqlInList (const juce::String& expression, std::vector<SQLiteValue> values);

/** The text in single quotes with every quote doubled. Only for fixed texts of the program;
    outside values are bound as parameters. */
juce::String sqlQuote (const juce::String& text);
