#include "player/processor/VendrilPluginProcessor.h"
#include "tools/fuzz/SeedFolder.h"
#include "tools/hoststate/DemoLoopState.h"

#include <cstdlib>

// Writes the state fuzzer's first inputs into a folder: the demo loop's state (the demo loop on
// the first slot, all 72 loops saved), the same with loop 0 and the master only, and the state of
// a player with no loop, all as a host stores them.
int main (int argc, char** argv)
{
    const auto folder = fuzzseeds::seedFolderFromArguments (argc, argv);
    if (folder == juce::File())
        return 1;

    const juce::TemporaryFile home ("vendril-state-seed");
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::MemoryBlock empty, demo;
    {
        VendrilPluginProcessor processor;
        processor.getStateInformation (empty);
        if (vendril::tools::putDemoLoopOnFirstSlot (processor, home.getFile().getChildFile ("demo.vendril")).isNotEmpty())
            return 1;
        processor.getStateInformation (demo);
    }

    const auto full = juce::AudioProcessor::getXmlFromBinary (demo.getData(), static_cast<int> (demo.getSize()));
    if (full == nullptr)
        return 1;
    juce::MemoryBlock loop0;
    juce::AudioProcessor::copyXmlToBinary (*vendril::tools::firstSlotPartOf (*full), loop0);

    return folder.getChildFile ("demo-loop.state").replaceWithData (demo.getData(), demo.getSize())
                   && folder.getChildFile ("demo-loop0-only.state").replaceWithData (loop0.getData(), loop0.getSize())
                   && folder.getChildFile ("no-loop.state").replaceWithData (empty.getData(), empty.getSize())
               ? 0
               : 1;
}
