#include "gui/shell/ScreensPlayerGUI.h"
#include "gui/shell/VendrilPluginEditor.h"
#include "player/processor/VendrilPluginProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The Standalone's holder owns the audio device manager that its audio setup edits; plug-ins
// have none.
juce::AudioDeviceManager* findStandaloneDeviceManager()
{
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto* holder = juce::StandalonePluginHolder::getInstance();
    return holder != nullptr ? &holder->deviceManager : nullptr;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VendrilPluginProcessor (std::make_unique<VendrilEditorFactory> (findStandaloneDeviceManager), ScreensPlayerGUI::makeFactory());
}
