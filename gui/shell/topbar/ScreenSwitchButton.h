#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ScreenShell;

/** One of the top bar's two buttons that switch the main component between its screens: a disc
    for the loop view screen, three bars for the browser screen. The button of the screen shown
    now is drawn in grey, a hovered one in half-transparent grey. Without a shell it does
    nothing. Message thread. */
class ScreenSwitchButton final : public juce::Component, public juce::TooltipClient
{
public:
    /** The shell whose screens the button switches; null: none. */
    explicit ScreenSwitchButton (ScreenShell* shell);

    /** true: the button leads to the loop view screen; false (the start): to the browser screen. */
    void setTargetsSpoolview (bool targetsSpoolview) noexcept { spoolviewTarget = targetsSpoolview; }
    bool targetsSpoolview() const noexcept { return spoolviewTarget; }

    juce::String getTooltip() override;

    /** Switches at once (no slide) to the target screen. */
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    /** Whether the target screen is the one the shell shows now. */
    bool isTargetShown() const;

    ScreenShell* const shell;
    bool spoolviewTarget = false;
};
