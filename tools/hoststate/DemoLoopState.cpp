#include "tools/hoststate/DemoLoopState.h"

#include "tools/soundbank/DemoSoundbank.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

namespace vendril::tools
{
namespace
{
/** Imports the archive into the processor's library and puts its sample at the path on slot 0 in
    "Pro V3" mode at the demo loop's master tempo. */
juce::String putSampleOnFirstSlot (VendrilPluginProcessor& processor, const juce::File& archive, const juce::String& samplePath)
{
    std::atomic<double> progress { 0.0 };
    if (const auto error = processor.getPlayerInstance().getLibraryDatabase().addSoundbank (archive, progress); error.isNotEmpty())
        return "Could not import " + archive.getFileName() + ": " + error;

    auto& dispatcher = processor.getEngine().getDispatcher();
    dispatcher.getParameter ("master.masterBpm")->getValue()->setFromDouble (demoLoopMasterBpm);
    dispatcher.getParameter ("loop0.kelvaneProcMode")->getValue()->setFromString ("Pro V3");
    dispatcher.getParameter ("loop0.fileName")->getValue()->setFromString (samplePath);
    return {};
}

/** One bar at the tempo, 44100 Hz: a click of 3 ms of decaying noise on every eighth note, each
    at the nearest sample to its exact time, and silence between. */
juce::MemoryBlock makeClickBar (double bpm)
{
    constexpr double rate = 44100.0;
    const auto eighth = rate * 30.0 / bpm;
    return makeWavFile (
        juce::roundToInt (8.0 * eighth), [eighth] (int, int i) {
            const auto fromClick = i - juce::roundToInt (std::floor ((i + 0.5) / eighth) * eighth);
            if (fromClick < 0 || fromClick >= 132)
                return 0.0f;
            // A fixed pseudo-random sign per sample, so that every archive is identical.
            const auto sign = ((std::uint32_t) i * 2654435761u >> 16) & 1u ? 1.0f : -1.0f;
            return 0.7f * sign * std::exp (-fromClick / 30.0f);
        },
        rate);
}
} // namespace

juce::String putDemoLoopOnFirstSlot (VendrilPluginProcessor& processor, const juce::File& archive)
{
    if (! writeDemoSoundbank (archive))
        return "Could not write " + archive.getFullPathName();

    return putSampleOnFirstSlot (processor, archive, "vendril:Vendril 2 Demo/Loops/01drm096_1.wav");
}

juce::String putClickLoopOnFirstSlot (VendrilPluginProcessor& processor, const juce::File& archive)
{
    SoundbankArchiveWriter writer;
    writer.addInfoPlist ("Vendril Test Clicks", "Test", "1001-CLCK", "false");
    writer.addFile ("Loops/01drm142_1.wav", makeClickBar (clickLoopBpm));
    if (! writer.writeTo (archive))
        return "Could not write " + archive.getFullPathName();

    return putSampleOnFirstSlot (processor, archive, "vendril:Vendril Test Clicks/Loops/01drm142_1.wav");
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
