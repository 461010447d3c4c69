#include "tools/fuzz/SeedFolder.h"
#include "tools/soundbank/DemoSoundbank.h"
#include "tools/soundbank/HostileSoundbanks.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

namespace
{
using vendril::tools::SoundbankArchiveWriter;

bool write (const SoundbankArchiveWriter& writer, const juce::File& folder, const juce::String& name)
{
    return writer.writeTo (folder.getChildFile (name + ".vendril"));
}

/** Folders, kits, a top-level sample, names in both letter cases and files that are no samples. */
SoundbankArchiveWriter makeTestBank()
{
    SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Seed", "House", "1001", "true");
    writer.addFile ("Loops/Kit/01mix120_a_1.wav", vendril::tools::makeToneWavFile (64, 220.0));
    writer.addFile ("Loops/Kit/02Bas120_a_1.WAV", vendril::tools::makeToneWavFile (64, 110.0));
    writer.addFile ("loops/01Gtr095-D#_2.wav", juce::MemoryBlock (48, true));
    writer.addFile ("Shots/01Bas000_s_Hit.wav", {});
    writer.addFile ("notes.txt", juce::MemoryBlock ("text", 4));
    writer.addFile ("top.wav", juce::MemoryBlock (16, true));
    return writer;
}
} // namespace

// Writes the fuzzers' first inputs into a folder: valid banks, the demo bank, metadata that a
// general XML parser would choke on and an archive whose paths are longer than any archive needs.
int main (int argc, char** argv)
{
    const auto folder = fuzzseeds::seedFolderFromArguments (argc, argv);
    if (folder == juce::File())
        return 1;

    bool ok = write (makeTestBank(), folder, "test-bank") && vendril::tools::writeDemoSoundbank (folder.getChildFile ("demo.vendril"))
              && folder.getChildFile ("overlong-paths.vendril").replaceWithData (vendril::tools::makeOverlongPathArchive().getData(), vendril::tools::makeOverlongPathArchive().getSize());

    const auto hostile = vendril::tools::getHostileMetadata();
    for (int i = 0; i < hostile.size(); ++i)
    {
        SoundbankArchiveWriter writer;
        writer.addFile ("Info.plist", juce::MemoryBlock (hostile[i].toRawUTF8(), hostile[i].getNumBytesAsUTF8()));
        writer.addFile ("A/x.wav", juce::MemoryBlock (16, true));
        ok = ok && write (writer, folder, "hostile-metadata-" + juce::String (i));
    }

    return ok ? 0 : 1;
}
