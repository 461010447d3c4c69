#pragma once

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"
#include "gui/shell/topbar/ScreenSwitchButton.h"
#include "gui/shell/topbar/SmallBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}
class ScreenShell;
class VendrilPlayerInstance;

/** The bar above both screens: the two screen switch buttons, the path of the edited loop's
    sample, the common output tempo of all loops ("BPM") and the "R" button that renders the loops
    to it. "R" is enabled, and drawn lit, exactly while the master tempo and the output tempo
    differ. The tempo box can be edited only in the Standalone application; in a plug-in the host
    gives the tempo. Its native size is 1235 × 90; every child is placed by proportions of the
    bar's size. Message thread. */
class TopBarComponent final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    static constexpr int baseWidth = 1235;
    static constexpr int baseHeight = 90;

    /** The shell (null: none) goes to the screen switch buttons and the small browser. */
    explicit TopBarComponent (ScreenShell* shell = nullptr);
    ~TopBarComponent() override;

    /** Binds the tempo box to "master.outputBpm" (Return or leaving the box writes the text,
        Escape brings the parameter's text back) and "R" to "master.renderTrigger", and follows
        both tempos; the connector records every binding, so that it undoes them with the
        others. In a plug-in (not the Standalone) the tempo box becomes read-only. Called once. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance);

    /** Either tempo changed: "R" is enabled and lit exactly when they differ. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** Redraws both screen switch buttons, after the main component has switched screens. */
    void repaintScreenButtons();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    hrbControllableAPI::ParameterPtr outputBpm, masterBpm;

    SmallBrowser smallBrowser;
    juce::TextEditor tempoBox { "master output bpm" };
    juce::TextButton renderButton { "master.renderTrigger" };
    juce::Label tempoLabel { "new label", "BPM" };
    ScreenSwitchButton spoolviewButton, browserButton;

    JUCE_DECLARE_NON_COPYABLE (TopBarComponent)
};
