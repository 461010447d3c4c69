#include "gui/browser/VendrilPluginEditor.h"
#include "gui/editor/ScreensPlayerGUI.h"
#include "player/processor/VendrilPluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VendrilPluginProcessor (std::make_unique<VendrilEditorFactory>(), ScreensPlayerGUI::makeFactory());
}
