#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VendrilPluginProcessor;

/** Makes the editor window of a processor. The plug-in supplies the screens' factory, so that the
    player does not depend on the GUI layers above it. */
class EditorFactory
{
public:
    virtual ~EditorFactory() = default;
    virtual juce::AudioProcessorEditor* createEditor (VendrilPluginProcessor& processor) = 0;
};
