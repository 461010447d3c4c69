#include "library/schema/DatabaseSchemaUpdate.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

namespace
{
// Creating every table of a fresh library database, the taxonomy and the genres included: the
// cost of the first start.
void createFreshLibraryDatabase (benchmark::State& state)
{
    const vendril::test::TemporaryFolder folder;
    const LibrarySchema schema;
    int run = 0;

    for (auto _ : state)
    {
        const SQLiteDatabase database (folder.getChildFile ("fresh" + juce::String (run++) + ".db").getFullPathName());
        benchmark::DoNotOptimize (updateDatabaseSchema (schema, database));
    }
}
BENCHMARK (createFreshLibraryDatabase)->Unit (benchmark::kMillisecond);

// Checking an up-to-date database: the cost of every later start.
void checkUpToDateLibraryDatabase (benchmark::State& state)
{
    const vendril::test::TemporaryFolder folder;
    const LibrarySchema schema;
    const SQLiteDatabase database (folder.getChildFile ("library.db").getFullPathName());
    updateDatabaseSchema (schema, database);

    for (auto _ : state)
        benchmark::DoNotOptimize (updateDatabaseSchema (schema, database));
}
BENCHMARK (checkUpToDateLibraryDatabase)->Unit (benchmark::kMillisecond);
} // namespace
