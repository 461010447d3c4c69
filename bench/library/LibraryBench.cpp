#include "library/archive/SoundbankArchive.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/library/support/LargeSoundbankShapes.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int samplesPerArchive = 10000;
constexpr int banksInLargeLibrary = 10;

/** Writes an archive of 10,000 short samples in 100 folders; titles differ per archive. */
juce::File writeGeneratedArchive (const juce::File& folder, const juce::String& title)
{
    static const juce::MemoryBlock wav = vendril::tools::makeToneWavFile (64, 440.0);
    static const char* const abbreviations[] = { "syn", "bse", "drm", "mix", "gta", "pad", "voc", "prc" };

    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist (title, "House", "1001-BENCH", "true");
    for (int i = 0; i < samplesPerArchive; ++i)
        writer.addFile ("Folder " + juce::String (i / 100) + "/" + juce::String (i % 100).paddedLeft ('0', 2)
                            + abbreviations[i % 8] + juce::String (90 + i % 60) + "_C_1.wav",
                        wav);

    folder.createDirectory();
    const auto file = folder.getChildFile (title + ".vendril");
    writer.writeTo (file);
    return file;
}

juce::String sampleUrl (const juce::String& title, int i)
{
    static const char* const abbreviations[] = { "syn", "bse", "drm", "mix", "gta", "pad", "voc", "prc" };
    return "vendril:" + title + "/Folder " + juce::String (i / 100) + "/" + juce::String (i % 100).paddedLeft ('0', 2)
           + abbreviations[i % 8] + juce::String (90 + i % 60) + "_C_1.wav";
}

/** Times the import of the archive into a fresh library per iteration. */
void importIntoFreshLibraries (benchmark::State& state, const juce::File& archive)
{
    const vendril::test::TemporaryFolder folder;
    int run = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto library = std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data" + juce::String (run++)));
        std::atomic<double> progress { 0.0 };
        state.ResumeTiming();

        const auto error = library->addSoundbank (archive, progress);
        if (error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    }
}

// Importing one archive of 10,000 samples into a fresh library (goal: at most 1 s, and no slower
// for the 100th such archive into a library of a million samples).
void importTenThousandSamples (benchmark::State& state)
{
    const vendril::test::TemporaryFolder folder;
    importIntoFreshLibraries (state, writeGeneratedArchive (folder.getChildFile ("archives"), "Generated"));
}
BENCHMARK (importTenThousandSamples)->Unit (benchmark::kMillisecond)->Iterations (3);

/** An archive of 60,000 sibling folders with one sample each, written once per process. */
struct WideArchive
{
    WideArchive()
    {
        const auto bytes = vendril::test::makeWideFolderArchive (60000);
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    vendril::test::TemporaryFolder folder;
    juce::File file = folder.getChildFile ("Wide.vendril");
};

const juce::File& wideArchive()
{
    static const WideArchive instance;
    return instance.file;
}

// Reading the entry table of the archive of 60,000 folders.
void readWideArchiveTable (benchmark::State& state)
{
    const auto& file = wideArchive();
    for (auto _ : state)
    {
        const SoundbankArchive archive (file);
        if (archive.getNumFiles() != 60001)
            state.SkipWithError ("wrong number of files");
    }
}
BENCHMARK (readWideArchiveTable)->Unit (benchmark::kMillisecond)->Iterations (3);

// Importing the archive of 60,000 folders into a fresh library (goal: at most 5 s).
void importWideArchive (benchmark::State& state)
{
    importIntoFreshLibraries (state, wideArchive());
}
BENCHMARK (importWideArchive)->Unit (benchmark::kMillisecond)->Iterations (1);

// Importing 10,000 samples below the deepest and longest folder path an archive may have: 32
// folders of 120 characters (a URL of 3.9 KB per sample, 33 ancestor rows each).
void importDeepestArchive (benchmark::State& state)
{
    const vendril::test::TemporaryFolder folder;
    const auto wav = vendril::tools::makeToneWavFile (16, 440.0);
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Deep", "House", "1001", "true");
    auto* bottom = &writer.root();
    for (int level = 0; level < ArchiveFormat::maxFolderDepth; ++level)
        bottom = &bottom->addFolder (juce::String::repeatedString ("d", 120));
    for (int i = 0; i < samplesPerArchive; ++i)
        bottom->addFile (juce::String (i % 100).paddedLeft ('0', 2) + "syn120_C_" + juce::String (i) + ".wav", wav);

    const auto file = folder.getChildFile ("Deep.vendril");
    writer.writeTo (file);
    importIntoFreshLibraries (state, file);
}
BENCHMARK (importDeepestArchive)->Unit (benchmark::kMillisecond)->Iterations (1);

/** A library of imported archives of 10,000 samples each, "Bank 0" to "Bank n-1", analysed as
    the soundbank page leaves a library after adding soundbanks. */
struct GeneratedLibrary
{
    explicit GeneratedLibrary (int numBanks)
    {
        for (int bank = 0; bank < numBanks; ++bank)
            importBank (bank);
        library->optimize();
    }

    juce::String importBank (int bank)
    {
        const auto archive = writeGeneratedArchive (folder.getChildFile ("archives"), "Bank " + juce::String (bank));
        std::atomic<double> progress { 0.0 };
        return library->addSoundbank (archive, progress);
    }

    vendril::test::TemporaryFolder folder;
    std::unique_ptr<VendrilLibraryDatabase> library = std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data"));
};

/** 100,000 samples. */
GeneratedLibrary& largeLibrary()
{
    static GeneratedLibrary instance (banksInLargeLibrary);
    return instance;
}

/** A million samples; made on first use (about two minutes of imports). */
GeneratedLibrary& millionSampleLibrary()
{
    static GeneratedLibrary instance (100);
    return instance;
}

// Looking a sample up by URL in a library of 100,000 samples (goal: tens of microseconds, flat in
// the size of the library).
void sampleByUrlInALargeLibrary (benchmark::State& state)
{
    auto& library = *largeLibrary().library;
    int i = 0;

    for (auto _ : state)
    {
        const auto url = sampleUrl ("Bank " + juce::String (i % banksInLargeLibrary), (i * 7919) % samplesPerArchive);
        ++i;
        if (library.getSampleByUrl (url) == nullptr)
            state.SkipWithError ("sample not found");
    }
}
BENCHMARK (sampleByUrlInALargeLibrary)->Unit (benchmark::kMicrosecond);

// Opening a sample stream: reads the archive's 10,000-entry table every time.
void openSampleOfALargeArchive (benchmark::State& state)
{
    auto& library = *largeLibrary().library;
    int i = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (library.createInputStream (sampleUrl ("Bank 3", (i++ * 104729) % samplesPerArchive)));
}
BENCHMARK (openSampleOfALargeArchive)->Unit (benchmark::kMillisecond);

// One filter change with "BPM", "Instrument" and "Search" active, the text "4_C" held by one
// sample name in ten (tempos ending in 4): from the search that completes the set through the
// root column, the group "120 - 130", its first family and first instrument to that instrument's
// samples; with reveal, the browser then finds the first of those samples again, as it does for
// a selected sample after every change. The runs alternate the text's letter case ("4_C", "4_c"):
// the same samples match, but each run is a new search that finds them afresh.
void changeFilter (benchmark::State& state, VendrilLibraryDatabase& library, bool reveal = false)
{
    auto& options = library.getFilterOptions();
    options.clearAllFilters();
    auto& searchText = *options.getParameter ("Search")->getValue();
    searchText.setFromString ("4_C");

    options.setFilter ("BPM", 0);
    options.setFilter ("Instrument", 0);

    int listed = 0;
    for (auto _ : state)
    {
        // Without a message loop the search parameter's listener does not run; the choice is
        // made here.
        options.setFilter ("Search", 0);
        library.rebuildTopItems();

        VendrilLibraryItem::Ptr group;
        for (auto* item : library.getRootItem()->getChildren())
            if (item->getName() == "120 - 130")
                group = item;

        if (group == nullptr || group->getChildren().isEmpty())
        {
            state.SkipWithError ("no group 120 - 130");
            break;
        }

        auto& instruments = group->getChildren().getFirst()->getChildren();
        listed = instruments.isEmpty() ? 0 : instruments.getFirst()->getChildren().size();

        if (reveal && listed > 0)
        {
            const auto sample = instruments.getFirst()->getChildren().getFirst();
            benchmark::DoNotOptimize (library.findRevealItem (sample->getUrl(), sample->getId()));
        }

        state.PauseTiming();
        options.setFilter ("Search", 0);
        searchText.setFromString (searchText.getAsString() == "4_C" ? "4_c" : "4_C");
        state.ResumeTiming();
    }

    state.counters["samples"] = listed;
    options.clearAllFilters();
}

// A filter change in a library of 100,000 samples (goal: at most 10 ms).
void filterChangeInALargeLibrary (benchmark::State& state)
{
    changeFilter (state, *largeLibrary().library);
}
BENCHMARK (filterChangeInALargeLibrary)->Unit (benchmark::kMillisecond);

// The same filter change in a library of 100,000 samples, followed by finding the selected
// sample again.
void filterChangeAndRevealInALargeLibrary (benchmark::State& state)
{
    changeFilter (state, *largeLibrary().library, true);
}
BENCHMARK (filterChangeAndRevealInALargeLibrary)->Unit (benchmark::kMillisecond);

// Switching one column on while no other filter is active, up to its listed values: the tempo
// bands or instrument families of every sample of the library. Switched off again, untimed, after
// each run.
void showColumn (benchmark::State& state, VendrilLibraryDatabase& library, const char* option)
{
    auto& options = library.getFilterOptions();
    options.clearAllFilters();

    int values = 0;
    for (auto _ : state)
    {
        options.setFilter (option, 0);
        library.rebuildTopItems();
        values = library.getRootItem()->getChildren().size();

        state.PauseTiming();
        options.setFilter (option, 0);
        library.rebuildTopItems();
        state.ResumeTiming();
    }

    if (values == 0)
        state.SkipWithError ("no values listed");

    state.counters["values"] = values;
    options.clearAllFilters();
}

// The BPM column in a library of 100,000 samples.
void tempoColumnInALargeLibrary (benchmark::State& state)
{
    showColumn (state, *largeLibrary().library, "BPM");
}
BENCHMARK (tempoColumnInALargeLibrary)->Unit (benchmark::kMillisecond);

// The instrument family column in a library of 100,000 samples.
void instrumentColumnInALargeLibrary (benchmark::State& state)
{
    showColumn (state, *largeLibrary().library, "Instrument");
}
BENCHMARK (instrumentColumnInALargeLibrary)->Unit (benchmark::kMillisecond);

/** Random replacement for a full keyboard: a similar sample for each of 72 URLs. */
void findSimilarForAKeyboard (benchmark::State& state, VendrilLibraryDatabase& library, int numBanks)
{
    juce::StringArray urls;
    for (int slot = 0; slot < 72; ++slot)
        urls.add (sampleUrl ("Bank " + juce::String (slot % numBanks), (slot * 7919) % samplesPerArchive));

    for (auto _ : state)
    {
        juce::StringArray families;
        const auto similar = library.findSimilarSamples (urls, families);

        // Another key may draw the first one's sample; no key draws its own.
        bool drewItself = similar.size() != urls.size();
        for (int slot = 0; slot < similar.size(); ++slot)
            drewItself = drewItself || similar[slot] == urls[slot];

        if (drewItself)
        {
            state.SkipWithError ("no similar sample");
            break;
        }
    }
}

// Similar samples for 72 keys in a library of 100,000 samples.
void similarSamplesForAKeyboard (benchmark::State& state)
{
    findSimilarForAKeyboard (state, *largeLibrary().library, banksInLargeLibrary);
}
BENCHMARK (similarSamplesForAKeyboard)->Unit (benchmark::kMillisecond);

// Importing a further archive of 10,000 samples into a library of a million (goal: at most 1 s,
// no slower than into a fresh library). Each iteration imports another archive.
void importIntoAMillionSampleLibrary (benchmark::State& state)
{
    auto& million = millionSampleLibrary();
    static int nextBank = 100;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto archive = writeGeneratedArchive (million.folder.getChildFile ("archives"), "Bank " + juce::String (nextBank++));
        std::atomic<double> progress { 0.0 };
        state.ResumeTiming();

        const auto error = million.library->addSoundbank (archive, progress);
        if (error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    }
}
BENCHMARK (importIntoAMillionSampleLibrary)->Unit (benchmark::kMillisecond)->Iterations (1);

// A filter change in a library of a million samples (goal: at most 30 ms).
void filterChangeInAMillionSampleLibrary (benchmark::State& state)
{
    changeFilter (state, *millionSampleLibrary().library);
}
BENCHMARK (filterChangeInAMillionSampleLibrary)->Unit (benchmark::kMillisecond);

// The BPM column in a library of a million samples.
void tempoColumnInAMillionSampleLibrary (benchmark::State& state)
{
    showColumn (state, *millionSampleLibrary().library, "BPM");
}
BENCHMARK (tempoColumnInAMillionSampleLibrary)->Unit (benchmark::kMillisecond);

// The instrument family column in a library of a million samples.
void instrumentColumnInAMillionSampleLibrary (benchmark::State& state)
{
    showColumn (state, *millionSampleLibrary().library, "Instrument");
}
BENCHMARK (instrumentColumnInAMillionSampleLibrary)->Unit (benchmark::kMillisecond);

// Similar samples for 72 keys in a library of a million samples (goal: at most 100 ms).
void similarSamplesInAMillionSampleLibrary (benchmark::State& state)
{
    findSimilarForAKeyboard (state, *millionSampleLibrary().library, 100);
}
BENCHMARK (similarSamplesInAMillionSampleLibrary)->Unit (benchmark::kMillisecond);

// Refusing an archive whose header claims 0x7FFFFFFF entries (goal: well under 100 ms).
void refuseHugeEntryCount (benchmark::State& state)
{
    const vendril::test::TemporaryFolder folder;
    vendril::tools::SoundbankArchiveWriter writer;
    writer.root().addFile ("x.wav", juce::MemoryBlock (64, true));
    auto bytes = writer.toMemoryBlock();
    for (int i = 0; i < 4; ++i)
        bytes[(size_t) (16 + i)] = (char) (i == 0 ? 0x7f : 0xff);
    const auto file = folder.getChildFile ("hostile.vendril");
    file.replaceWithData (bytes.getData(), bytes.getSize());

    for (auto _ : state)
    {
        const SoundbankArchive archive (file);
        if (archive.getStatus() != 402)
            state.SkipWithError ("not refused");
    }
}
BENCHMARK (refuseHugeEntryCount)->Unit (benchmark::kMicrosecond);
} // namespace
