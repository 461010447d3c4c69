#include "library/archive/SoundbankArchive.h"
#include "tools/fuzz/FuzzInputFile.h"

// Feeds arbitrary bytes to the soundbank archive reader as an archive file: the header check, the
// entry table, the path building and every entry stream must stay within the file and never
// allocate without bound.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const fuzzinput::ProcessWorkFolder work ("vendril-archive-fuzz-");
    static const juce::File file = work.folder.getChildFile ("bank.vendril");
    if (! fuzzinput::writeInputFile (file, data, size))
        return 0;

    const SoundbankArchive archive (file);
    for (int i = 0; i < archive.getNumFiles(); ++i)
    {
        const auto& info = archive.getFileInfo (i);
        if (archive.indexOf (info.path) < 0)
            __builtin_trap();

        if (auto stream = archive.openEntry (i))
        {
            char buffer[256];
            while (stream->read (buffer, (int) sizeof (buffer)) > 0)
            {
            }

            if (stream->getPosition() != info.size)
                __builtin_trap();
        }
    }

    return 0;
}
