#include "tools/hoststate/DemoLoopState.h"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
constexpr auto presetLabel = "Demo loop";

/** An LV2 preset bundle whose state holds the blob the way the plug-in's LV2 wrapper stores it:
    under "<URI>:StateString", in JUCE's own base64 text. */
bool writeLv2PresetBundle (const juce::File& bundle, const juce::String& pluginUri, const juce::MemoryBlock& state)
{
    const juce::String presetUri = "urn:vendril:test-preset:demo-loop";
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    const auto manifest = prefixes + "<" + presetUri + ">\n    a pset:Preset ;\n    lv2:appliesTo <" + pluginUri
                          + "> ;\n    rdfs:seeAlso <demo-loop.ttl> .\n";
    const auto preset = prefixes + "<" + presetUri + ">\n    a pset:Preset ;\n    lv2:appliesTo <" + pluginUri
                        + "> ;\n    rdfs:label \"" + presetLabel + "\" ;\n    state:state [\n        <" + pluginUri
                        + ":StateString> \"" + state.toBase64Encoding() + "\"\n    ] .\n";

    return bundle.createDirectory() && bundle.getChildFile ("manifest.ttl").replaceWithText (manifest)
           && bundle.getChildFile ("demo-loop.ttl").replaceWithText (preset);
}

/** A VST3 preset file: the header with the component's class ID, the blob as the component's state
    ("Comp") and the chunk list after it. All numbers are little-endian. */
bool writeVst3Preset (const juce::File& file, const juce::String& classId, const juce::MemoryBlock& state)
{
    constexpr juce::int64 headerSize = 48;
    if (classId.length() != 32 || ! file.getParentDirectory().createDirectory())
        return false;

    juce::MemoryOutputStream preset;
    preset.write ("VST3", 4);
    preset.writeInt (1);
    preset.write (classId.toRawUTF8(), 32);
    preset.writeInt64 (headerSize + (juce::int64) state.getSize());
    preset << state;
    preset.write ("List", 4);
    preset.writeInt (1);
    preset.write ("Comp", 4);
    preset.writeInt64 (headerSize);
    preset.writeInt64 ((juce::int64) state.getSize());
    return file.replaceWithData (preset.getData(), preset.getDataSize());
}

/** The state of a processor with the demo loop (or the click loop) on slot 0, with the library
    below the current home folder. */
std::optional<juce::MemoryBlock> makeDemoLoopState (const juce::File& folder, bool clickLoop)
{
    VendrilPluginProcessor processor;
    const auto error = clickLoop ? vendril::tools::putClickLoopOnFirstSlot (processor, folder.getChildFile ("Vendril Test Clicks.vendril"))
                                 : vendril::tools::putDemoLoopOnFirstSlot (processor, folder.getChildFile ("Vendril 2 Demo.vendril"));
    if (error.isNotEmpty())
    {
        std::cerr << error << "\n";
        return std::nullopt;
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String format = argc == 5 || argc == 6 ? argv[3] : "";
    const juce::String loop = argc == 6 ? argv[5] : "demo";
    if ((format != "LV2" && format != "VST3") || (loop != "demo" && loop != "click"))
    {
        std::cerr << "usage: " << argv[0] << " <home folder> <output folder> LV2 <plug-in URI> [demo|click]\n"
                  << "       " << argv[0] << " <home folder> <output folder> VST3 <component class ID> [demo|click]\n";
        return 2;
    }

    const auto home = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    // The library lives below the home folder; set it before anything resolves a path or starts a thread.
    if (! home.createDirectory() || ! output.createDirectory())
    {
        std::cerr << "Could not create " << home.getFullPathName() << " or " << output.getFullPathName() << "\n";
        return 1;
    }
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    const auto state = makeDemoLoopState (output, loop == "click");
    if (! state)
        return 1;

    const auto presetWritten = format == "LV2"
                                   ? writeLv2PresetBundle (output.getChildFile ("lv2/vendril-demo-loop.lv2"), argv[4], *state)
                                   : writeVst3Preset (output.getChildFile (juce::String ("vst3/") + presetLabel + ".vstpreset"), argv[4], *state);
    if (! output.getChildFile ("state.bin").replaceWithData (state->getData(), state->getSize()) || ! presetWritten)
    {
        std::cerr << "Could not write the state into " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
