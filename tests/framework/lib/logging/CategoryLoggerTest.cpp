/*
 * Checks the text that a category logger builds and where it sends it. A line is category, level
 * word and message separated by tabs, and the threshold is a separate question that log does not
 * ask itself.
 */
#include "framework/lib/logging/CategoryLogger.h"

#include <gtest/gtest.h>

namespace
{
struct LineCase
{
    int level;
    const char* expected;
};

class CategoryLoggerLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P (CategoryLoggerLines, FormatsCategoryLevelWordAndText)
{
    const CategoryLogger logger ("SQLiteTable");
    EXPECT_EQ (logger.formatLine (GetParam().level, "X"), juce::String (GetParam().expected));
}

// INFO and WARN are padded to five characters so that the messages line up. Levels 0 and 6 lie
// just outside 1 to 5 and give an empty word, but both tabs remain, so a line still splits into
// three fields.
INSTANTIATE_TEST_SUITE_P (Levels, CategoryLoggerLines,
                          ::testing::Values (LineCase { 1, "SQLiteTable\tTRACE\tX" },
                                             LineCase { 2, "SQLiteTable\tDEBUG\tX" },
                                             LineCase { 3, "SQLiteTable\tINFO \tX" },
                                             LineCase { 4, "SQLiteTable\tWARN \tX" },
                                             LineCase { 5, "SQLiteTable\tERROR\tX" },
                                             LineCase { 0, "SQLiteTable\t\tX" },
                                             LineCase { 6, "SQLiteTable\t\tX" }));

class CapturingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

TEST (CategoryLogger, ThresholdIsInfoAndLogWritesThroughJuceLogger)
{
    const CategoryLogger logger ("SQLiteConnection");
    EXPECT_FALSE (logger.isEnabled (1));
    EXPECT_FALSE (logger.isEnabled (2));
    EXPECT_TRUE (logger.isEnabled (3));
    EXPECT_TRUE (logger.isEnabled (4));
    EXPECT_TRUE (logger.isEnabled (5));

    CapturingLogger capture;
    juce::Logger::setCurrentLogger (&capture);
    // Level 2 is reported as disabled above and is written all the same, so callers have to ask
    // isEnabled first if they want filtering.
    logger.log (2, "not filtered by log itself");
    // JUCE keeps only the raw pointer, so it is cleared before capture goes out of scope.
    juce::Logger::setCurrentLogger (nullptr);

    ASSERT_EQ (capture.lines.size(), 1);
    EXPECT_EQ (capture.lines[0], "SQLiteConnection\tDEBUG\tnot filtered by log itself");
}
} // namespace
