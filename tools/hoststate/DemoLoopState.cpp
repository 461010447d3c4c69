#include "tools/hoststate/DemoLoopState.h"

#include "tools/soundbank/DemoSoundbank.h"

namespace vendril::tools
{
juce::String putDemoLoopOnFirstSlot (VendrilPluginProcessor& processor, const juce::File& archive)
{
    if (! writeDemoSoundbank (archive))
        return "Could not write " + archive.getFullPathName();

    std::atomic<double> progress { 0.0 };
    if (const auto error = processor.getPlayerInstance().getLibraryDatabase().addSoundbank (archive, progress); error.isNotEmpty())
        return "Could not import the demo soundbank: " + error;

    auto& dispatcher = processor.getEngine().getDispatcher();
    dispatcher.getParameter ("master.masterBpm")->getValue()->setFromDouble (demoLoopMasterBpm);
    dispatcher.getParameter ("loop0.kelvaneProcMode")->getValue()->setFromString ("Pro V3");
    dispatcher.getParameter ("loop0.fileName")->getValue()->setFromString ("vendril:Vendril 2 Demo/Loops/01drm096_1.wav");
    return {};
}
} // namespace vendril::tools
