#include "gui/browser/VendrilPluginEditor.h"
#include "player/VendrilPluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VendrilPluginProcessor (std::make_unique<VendrilEditorFactory>());
}
