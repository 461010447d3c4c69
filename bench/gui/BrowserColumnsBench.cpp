#include "gui/browser/BrowserFolderContainer.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int largeBanks = 20;
constexpr int samplesPerLargeBank = 5000;
constexpr int banksInLibrary = 500;

/** Writes an archive whose folder "Loops" holds the given number of short samples. */
juce::File writeArchive (const juce::File& folder, const juce::String& title, int samples)
{
    static const juce::MemoryBlock wav = vendril::tools::makeToneWavFile (64, 440.0);
    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist (title, "House", "1001-BENCH", "true");
    for (int i = 0; i < samples; ++i)
        writer.addFile ("Loops/" + juce::String (i).paddedLeft ('0', 4) + "syn" + juce::String (90 + i % 60) + "_C_1.wav", wav);

    folder.createDirectory();
    const auto file = folder.getChildFile (title + ".vendril");
    writer.writeTo (file);
    return file;
}

/** 500 soundbanks holding 100,000 samples: 20 with a folder of 5,000, the others with one. */
struct GeneratedLibrary
{
    GeneratedLibrary()
    {
        for (int bank = 0; bank < banksInLibrary; ++bank)
        {
            std::atomic<double> progress { 0.0 };
            const auto samples = bank < largeBanks ? samplesPerLargeBank : 1;
            library->addSoundbank (writeArchive (folder.getChildFile ("archives"), "Bank " + juce::String (bank).paddedLeft ('0', 3), samples),
                                   progress);
        }
        library->optimize();
    }

    vendril::test::TemporaryFolder folder;
    std::unique_ptr<VendrilLibraryDatabase> library = std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data"));
};

GeneratedLibrary& generatedLibrary()
{
    static GeneratedLibrary instance;
    return instance;
}

/** The library's columns in a browser-sized container showing its root. */
struct Columns
{
    explicit Columns (VendrilSampleLibrary& library)
    {
        container.connectContainer (library);
        container.setSize (700, 500);
        container.openItem (container.getRootItem());
    }

    BrowserFolderContainer container;
};

// Opening the column of a folder of 5,000 samples, loaded afresh from the database, and painting
// the columns once (goal: at most 50 ms).
void openAndPaintAColumnOf5000Samples (benchmark::State& state)
{
    auto& library = *generatedLibrary().library;
    Columns columns (library);

    for (auto _ : state)
    {
        state.PauseTiming();
        library.getSoundbank (0)->loadRootFolder();
        library.rebuildTopItems();
        columns.container.openItem (library.getRootItem());
        const auto bank = library.getRootItem()->getChildren()[0];
        state.ResumeTiming();

        const auto folder = bank->getChildren()[0];
        columns.container.showItem (bank, folder);
        columns.container.showItem (folder, nullptr);
        columns.container.layoutColumns (true);
        benchmark::DoNotOptimize (columns.container.createComponentSnapshot (columns.container.getLocalBounds()));

        if (columns.container.getLastList()->getItemModel().getNumRows() != samplesPerLargeBank)
            state.SkipWithError ("the folder's column does not hold its samples");
    }
}
BENCHMARK (openAndPaintAColumnOf5000Samples)->Unit (benchmark::kMillisecond);

// Laying out two columns whose first lists 500 soundbanks: the first column's width measures
// every soundbank's title (goal: at most 16 ms).
void layOutTwoColumnsOver500Soundbanks (benchmark::State& state)
{
    auto& library = *generatedLibrary().library;
    Columns columns (library);
    columns.container.showItem (library.getRootItem()->getChildren()[largeBanks], nullptr);
    if (columns.container.getFirstList()->getItemModel().getNumRows() != banksInLibrary)
        state.SkipWithError ("the first column does not list every soundbank");

    for (auto _ : state)
        columns.container.layoutColumns (true);
}
BENCHMARK (layOutTwoColumnsOver500Soundbanks)->Unit (benchmark::kMillisecond);
} // namespace
