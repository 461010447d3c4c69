/*
 * Collects the pieces of a SELECT as text and the values for their parameters in two lists, one
 * for joins and one for WHERE. Joins and conditions may be added in any mix, because toSql()
 * writes the joins before WHERE and bindValues() binds the lists in that same order. Text goes
 * into the statement as given; only the listed values are bound.
 */
#include "library/sqlite/SQLiteSelectBuilder.h"

#include "library/sqlite/SQLiteStatement.h"

namespace
{
void append (std::vector<SQLiteValue>& target, std::vector<SQLiteValue>&& values)
{
    target.insert (target.end(), std::make_move_iterator (values.begin()), std::make_move_iterator (values.end()));
}
} // namespace

void SQLiteSelectBuilder::innerJoin (const juce::String& table, const juce::String& alias,
                                     const juce::String& condition, std::vector<SQLiteValue> conditionValues)
{
    join (" INNER JOIN ", table, alias, condition, std::move (conditionValues));
}

void SQLiteSelectBuilder::leftJoin (const juce::String& table, const juce::String& alias,
                                    const juce::String& condition, std::vector<SQLiteValue> conditionValues)
{
    join (" LEFT JOIN ", table, alias, condition, std::move (conditionValues));
}

void SQLiteSelectBuilder::join (const char* kind, const juce::String& table, const juce::String& alias,
                                const juce::String& condition, std::vector<SQLiteValue> conditionValues)
{
    // A repeat of the same table and alias is dropped with its condition and values, so text and
    // values stay matched.
    if (joinedAliases.containsKey (table) && joinedAliases[table] == alias)
        return;

    joins << kind << table << " " << alias << " ON " << condition;
    joinedAliases.set (table, alias);
    append (joinValues, std::move (conditionValues));
}

void SQLiteSelectBuilder::setWhere (const juce::String& text, std::vector<SQLiteValue> values)
{
    where = text;
    whereValues = std::move (values);
}

void SQLiteSelectBuilder::appendWhere (const juce::String& text)
{
    where << text << " ";
}

// No space follows the number, so the next piece brings its own: "id = " with 5, then " AND x",
// gives "id = 5 AND x ".
void SQLiteSelectBuilder::appendWhere (const juce::String& text, int number)
{
    where << text << number;
}

void SQLiteSelectBuilder::appendWhere (const juce::String& text, juce::int64 number)
{
    where << text << number;
}

void SQLiteSelectBuilder::appendWhereBound (const juce::String& text, std::vector<SQLiteValue> values)
{
    appendWhere (text);
    append (whereValues, std::move (values));
}

void SQLiteSelectBuilder::addCondition (const SQLiteCondition& condition)
{
    if (condition.isEmpty())
        return;

    // Trimming removes the space appendWhere() leaves: "a = 1 " plus "b = ?" becomes "a = 1 AND b
    // = ?". No parentheses are added, so a condition with OR must bring its own.
    if (where.trim().isNotEmpty())
        where = where.trimEnd() + " AND ";

    where << condition.text;
    whereValues.insert (whereValues.end(), condition.values.begin(), condition.values.end());
}

void SQLiteSelectBuilder::prependCondition (const SQLiteCondition& condition)
{
    if (condition.isEmpty())
        return;

    where = where.trim().isEmpty() ? condition.text : condition.text + " AND " + where;
    // The condition's parameters now come first in the text, so carried values [7] and condition
    // values [3] become [3, 7].
    whereValues.insert (whereValues.begin(), condition.values.begin(), condition.values.end());
}

juce::String SQLiteSelectBuilder::toSql() const
{
    juce::String sql;
    sql << "SELECT " << columns << " FROM " << from << joins;

    if (where.isNotEmpty())
        sql << " WHERE " << where;

    if (groupBy.isNotEmpty())
        sql << " GROUP BY " << groupBy;

    if (orderBy.isNotEmpty())
        sql << " ORDER BY " << orderBy;

    return sql;
}

int SQLiteSelectBuilder::bindValues (SQLiteStatement& statement, int firstIndex) const
{
    // With two join values and one WHERE value from index 1, the joins take 1 and 2, WHERE takes
    // 3, and 4 is returned.
    firstIndex = statement.bindValues (joinValues, firstIndex);
    return statement.bindValues (whereValues, firstIndex);
}

SQLiteCondition sqlInList (const juce::String& expression, std::vector<SQLiteValue> values)
{
    juce::StringArray parameters;
    for (size_t i = 0; i < values.size(); ++i)
        parameters.add ("?");

    return { expression + " IN (" + parameters.joinIntoString (",") + ")", std::move (values) };
}

juce::String sqlQuote (const juce::String& text)
{
    return "'" + text.replace ("'", "''") + "'";
}
