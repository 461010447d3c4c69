#pragma once

#include "framework/toolbox/components/ControllableComponentConnector.h"
#include "framework/toolbox/components/FileChooserTextEditor.h"
#include "player/instance/VendrilPlayerInstance.h"

/** The preferences page: the global settings of real-time stretching, multiple outputs,
    synchronised prelisten, the browser's prelisten level and output, the render cache folder and
    limits, the preferred window size and the tooltip delay, each control bound to its setting
    while the page is connected. "Library browser output" shows only while the engine uses
    multiple outputs, and the rows below it move up when it is hidden. 600 × 400. Message
    thread. */
class MiscSetupComponent final : public juce::Component, private hrbControllableAPI::ParameterChangeListener
{
public:
    MiscSetupComponent();
    ~MiscSetupComponent() override;

    /** Binds every control to its setting through the connector (undone by its disconnectAll)
        and shows or hides the output row for the instance's engine. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** "enableMasterRealtimeStretching" changed: the output row follows the engine. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    bool multipleOutputsActive() const;

    juce::ToggleButton realtimeStretching { "Enable realtime stretching if master tempo changes" },
        multipleOutputs { "Enable multiple outputs" }, prelistenSync { "Always enable synchronized playback in library browser" };
    juce::Label levelLabel { {}, "Library browser level" };
    juce::Slider levelSlider;
    juce::TextEditor levelEditor;
    juce::Label outputLabel { {}, "Library browser output" };
    juce::ComboBox outputBox;
    juce::Label cacheFolderLabel { {}, "Render cache directory" };
    FileChooserTextEditor cacheFolder;
    juce::Label maxSizeLabel { {}, "Maximum total size of temporary files in render cache" };
    juce::TextEditor maxSizeEditor;
    juce::Slider maxSizeSlider { "new slider" };
    juce::Label minFreeLabel { {}, "Minimum free space left on render cache volume" };
    juce::TextEditor minFreeEditor;
    juce::Slider minFreeSlider { "new slider" };
    juce::Label windowSizeLabel { {}, "Preferred window size " };
    juce::ComboBox windowSizeBox { "new combo box" };
    juce::Label tooltipLabel { {}, "Tooltip delay" };
    juce::Slider tooltipSlider { "tooltipDelayMs" };
    juce::Label tooltipValue { {}, "400ms" };

    const hrbControllableAPI::ParameterPtr realtimeStretchingSetting;
    VendrilPlayerInstance* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiscSetupComponent)
};
