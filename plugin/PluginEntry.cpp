#include "gui/browser/VendrilPluginEditor.h"
#include "player/processor/VendrilPluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VendrilPluginProcessor (std::make_unique<VendrilEditorFactory>());
}
