#pragma once

#include "player/processor/VendrilPluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's editor window; it shows the main component of the screens. */
class VendrilPluginEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 1000;
    static constexpr int defaultHeight = 700;

    explicit VendrilPluginEditor (VendrilPluginProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilPluginEditor)
};

/** Makes a VendrilPluginEditor for every editor a processor is asked for. */
class VendrilEditorFactory : public EditorFactory
{
public:
    juce::AudioProcessorEditor* createEditor (VendrilPluginProcessor& processor) override;
};
