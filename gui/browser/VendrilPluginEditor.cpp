/*
 * Gives the processor a window that shows the product name centred on a plain background, and a
 * factory that makes one per call.
 */
#include "gui/browser/VendrilPluginEditor.h"

#include "player/processor/PluginIdentity.h"

VendrilPluginEditor::VendrilPluginEditor (VendrilPluginProcessor& pluginProcessor)
    : juce::AudioProcessorEditor (pluginProcessor)
{
    setName (PluginIdentity::productName);
    setSize (defaultWidth, defaultHeight);
}

void VendrilPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202428));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText (PluginIdentity::productName, getLocalBounds(), juce::Justification::centred);
}

juce::AudioProcessorEditor* VendrilEditorFactory::createEditor (VendrilPluginProcessor& processor)
{
    // Nothing here keeps the pointer, so the caller has to delete the editor.
    return new VendrilPluginEditor (processor);
}
