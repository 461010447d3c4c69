#pragma once

#include "framework/api/ParameterChangeListener.h"
#include "player/processor/VendrilPluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's editor window. It owns nothing of the screens: it shows the main component that
    the GUI holder keeps for the processor's whole life, so a window opened again shows the same
    component in the same state. It sizes itself to the main component within a constrainer of
    the main component's aspect, holds one use of the shared tooltip window and follows the
    tooltip delay setting, and once it is visible takes the keyboard focus. */
class VendrilPluginEditor : public juce::AudioProcessorEditor,
                            public juce::DragAndDropContainer,
                            private juce::Timer,
                            private hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int minimumWidth = 444;
    static constexpr int resizeCornerSize = 8;
    static constexpr int startUpIntervalMs = 200;

    explicit VendrilPluginEditor (VendrilPluginProcessor& processor);
    ~VendrilPluginEditor() override;

    /** Room the host's own window frame takes on the screen: 32 px in Ableton Live, 100 in Pro
        Tools, 80 in any other host. */
    static int getHostMargin (const juce::PluginHostType& host);

    const juce::ComponentBoundsConstrainer& getMainConstrainer() const noexcept { return constrainer; }

    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void parameterChanged (juce::ReferenceCountedObjectPtr<hrbControllableAPI::Parameter> parameter) override;

    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizeCorner { this, &constrainer };
    juce::Component& mainComponent;
    const hrbControllableAPI::ParameterPtr tooltipDelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilPluginEditor)
};

/** Makes a VendrilPluginEditor for every editor a processor is asked for. */
class VendrilEditorFactory : public EditorFactory
{
public:
    juce::AudioProcessorEditor* createEditor (VendrilPluginProcessor& processor) override;
};
