#pragma once

#include "framework/api/ParameterChangeListener.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "player/processor/VendrilPluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's editor window. It owns nothing of the screens: it shows the main component that
    the GUI holder keeps for the processor's whole life, so a window opened again shows the same
    component in the same state. It sizes itself to the main component within a constrainer of
    the main component's aspect, holds one use of the shared tooltip window and follows the
    tooltip delay setting, carries the main commands (registered with the instance's command
    manager, which looks for them here first), and once it is visible runs the instance's
    first-start actions and takes the keyboard focus. */
class VendrilPluginEditor : public juce::AudioProcessorEditor,
                            public juce::DragAndDropContainer,
                            public MainApplicationCommandTarget,
                            private juce::Timer,
                            private hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int resizeCornerSize = 8;
    static constexpr int startUpIntervalMs = 200;

    /** The master tempo a fresh instance starts at. */
    static constexpr double firstStartTempo = 120.0;

    /** devices is the Standalone's audio device manager, null in a plug-in. */
    VendrilPluginEditor (VendrilPluginProcessor& processor, juce::AudioDeviceManager* devices);
    ~VendrilPluginEditor() override;

    /** Room the host's own window frame takes on the screen, kept free below the window: 32 px in
        Ableton Live, 100 in Pro Tools, 80 in any other host. */
    static int getHostMargin (const juce::PluginHostType& host);

    const juce::ComponentBoundsConstrainer& getMainConstrainer() const noexcept { return *constrainer; }

    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void parameterChanged (juce::ReferenceCountedObjectPtr<hrbControllableAPI::Parameter> parameter) override;

    juce::ApplicationCommandManager& commands;
    juce::Component& mainComponent;
    const std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    juce::ResizableCornerComponent resizeCorner { this, constrainer.get() };
    const hrbControllableAPI::ParameterPtr tooltipDelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilPluginEditor)
};

/** Makes a VendrilPluginEditor for every editor a processor is asked for. */
class VendrilEditorFactory : public EditorFactory
{
public:
    /** Gives the Standalone's audio device manager when the editor is made; null for a plug-in. */
    using DeviceManagerSource = std::function<juce::AudioDeviceManager*()>;

    explicit VendrilEditorFactory (DeviceManagerSource devices = nullptr) : deviceManagerSource (std::move (devices)) {}

    juce::AudioProcessorEditor* createEditor (VendrilPluginProcessor& processor) override;

private:
    const DeviceManagerSource deviceManagerSource;
};
