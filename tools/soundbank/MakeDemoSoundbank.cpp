#include "tools/soundbank/DemoSoundbank.h"

#include <iostream>

// Writes the demo soundbank archive to the path given as the only argument
// (default: "Vendril 2 Demo.vendril" in the current folder).
int main (int argc, char** argv)
{
    const auto target = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getCurrentWorkingDirectory().getChildFile ("Vendril 2 Demo.vendril");

    if (! target.getParentDirectory().createDirectory() || ! vendril::tools::writeDemoSoundbank (target))
    {
        std::cerr << "Could not write " << target.getFullPathName() << "\n";
        return 1;
    }

    std::cout << target.getFullPathName() << "\n";
    return 0;
}
