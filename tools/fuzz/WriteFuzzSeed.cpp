#include "tools/soundbank/SoundbankArchiveWriter.h"

// Writes a small valid archive (metadata, nested folders, files) as the fuzzer's first input.
int main (int argc, char** argv)
{
    if (argc < 2)
        return 1;

    vendril::tools::SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Seed", "House", "1001", "true");
    writer.addFile ("Loops/Kit/01mix120_a_1.wav", juce::MemoryBlock (48, true));
    writer.addFile ("top.wav", juce::MemoryBlock (16, true));
    return writer.writeTo (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])) ? 0 : 1;
}
