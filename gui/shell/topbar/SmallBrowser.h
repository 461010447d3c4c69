#pragma once

#include "framework/api/Parameter.h"
#include "framework/api/ParameterChangeListener.h"
#include "gui/shell/topbar/SmallBrowserButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableToolbox
{
class ControllableComponentConnector;
}
class ScreenShell;
class VendrilPlayerInstance;

/** The path of the edited loop's sample as a row of buttons, one per level of its URL (the bank,
    the folders, the sample). The level under the mouse opens to show its whole label while the
    others share the rest; with the mouse elsewhere the last level, the sample, opens. A click on
    a level shows it in the shell's browser screen. Keeps the levels of the last sample when the
    loop is emptied. Message thread. */
class SmallBrowser final : public juce::Component, public hrbControllableAPI::ParameterChangeListener
{
public:
    /** How long the levels take to move to their new places. */
    static constexpr int animationMs = 250;

    /** The shell whose browser screen a click on a level opens (null: a click does nothing). */
    explicit SmallBrowser (ScreenShell* shell = nullptr);
    ~SmallBrowser() override;

    /** Follows "editLoop.fileName" from its next change on; the connector records the binding,
        so that it undoes it with the others. Called once. */
    void connect (hrbControllableToolbox::ControllableComponentConnector& connector, VendrilPlayerInstance& instance);

    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** Splits the URL at every "/" into levels, each with the path up to it. The first level's
        label is its part after the first ":" (empty without one); the last level's loses its last
        ".wav" (in any case). An empty URL keeps the levels shown. Then the last level opens. */
    void setSampleUrl (const juce::String& url);

    /** Places the levels side by side over the whole width: the hovered one at its preferred
        width, the last one over what is left and every other at an equal share of the width
        that the widest level leaves; with animate they move there in 250 ms. Fewer than two
        levels are not placed. */
    void layoutButtons (bool animate);

    /** index −1 (or any index that is no button) opens no level but the last. */
    void setHoveredIndex (int index) noexcept { hoveredIndex = index; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }

    int getNumButtons() const noexcept { return buttons.size(); }
    SmallBrowserButton* getButton (int index) const noexcept { return buttons[index]; }
    int indexOfButton (const SmallBrowserButton* button) const noexcept { return buttons.indexOf (button); }

    /** The mouse has left a level or the browser: the last level opens. */
    void mouseExit (const juce::MouseEvent& event) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    ScreenShell* const shell;
    hrbControllableAPI::ParameterPtr fileName;
    juce::String sampleUrl;
    juce::ComponentAnimator animator;
    juce::OwnedArray<SmallBrowserButton> buttons;
    int hoveredIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (SmallBrowser)
};
