#include "library/database/VendrilLibraryDatabase.h"
#include "library/sqlite/SQLiteConnection.h"
#include "tools/fuzz/FuzzInputFile.h"

namespace
{
/** Drops the log lines of refused archives, which would otherwise slow every run down. */
class SilentLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// On one connection kept open: a statement on the database opens a connection of its own, which
// reads the whole schema again; that was more than half of an execution.
juce::int64 countRows (SQLiteConnection& connection, const char* table)
{
    SQLiteStatement query (connection, juce::String ("SELECT count(*) FROM ") + table);
    auto& row = query.executeQuery();
    return row.next() ? row.getInt64 (0) : -1;
}
} // namespace

// Feeds arbitrary bytes as a soundbank archive through the library's import into a database in a
// temporary folder: the archive reader, the metadata reader, the title checks and the rows of
// folders, samples and ancestors. An import that succeeds is removed again; either way nothing of
// the archive may stay behind.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    // The library goes before its folder: statics end in the reverse order of their making.
    static const fuzzinput::ProcessWorkFolder work ("vendril-import-fuzz-");
    static VendrilLibraryDatabase library (work.folder.getChildFile ("data"));
    if (library.getSchemaUpdateError().isNotEmpty())
        __builtin_trap();
    static SQLiteConnection connection (library.getDatabase());

    const auto archive = work.folder.getChildFile ("bank.vendril");
    if (! fuzzinput::writeInputFile (archive, data, size))
        return 0;

    std::atomic<double> progress { 0.0 };
    if (library.addSoundbank (archive, progress).isEmpty())
    {
        if (library.getNumSoundbanks() != 1 || library.removeSoundbank ({ library.getSoundbank (0)->getId() }).isNotEmpty())
            __builtin_trap();
    }

    for (const auto* table : { "Soundbank", "SoundbankFolder", "Sample", "SampleAncestor" })
        if (countRows (connection, table) != 0)
            __builtin_trap();

    return 0;
}
