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

std::unique_ptr<juce::XmlElement> firstSlotPartOf (const juce::XmlElement& state)
{
    auto part = std::make_unique<juce::XmlElement> (state);
    for (auto* controllable : part->getChildWithTagNameIterator ("c"))
        for (auto* parameter = controllable->getFirstChildElement(); parameter != nullptr;)
        {
            auto* next = parameter->getNextElement();
            const auto name = parameter->getStringAttribute ("name");
            if (name.startsWith ("loop") && ! name.startsWith ("loop0."))
                controllable->removeChildElement (parameter, true);
            parameter = next;
        }
    return part;
}
} // namespace vendril::tools
