#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ScreenShell;
class SmallBrowser;

/** One level of the small browser's path: its label and, but for the last level, a ">" towards
    the next. A click opens the level in the browser screen. Message thread. */
class SmallBrowserButton final : public juce::Component
{
public:
    /** path: the URL up to and including this level; shell: the shell whose browser screen a
        click opens the level in (null: a click does nothing). */
    SmallBrowserButton (const juce::String& path, const juce::String& label, ScreenShell* shell, SmallBrowser& owner);

    /** Takes another level of the same place in the path, and repaints. */
    void setLevel (const juce::String& newPath, const juce::String& newLabel);

    const juce::String& getPath() const noexcept { return path; }
    const juce::String& getLabel() const noexcept { return label; }

    /** The width that shows the whole label at the button's height h: the label in a font of
        0.74 h, the margins and the arrow; the last button of the browser draws no arrow. */
    int getPreferredWidth() const;

    /** Opens this level to its preferred width, the others sharing the rest. */
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /** Shows the browser screen with this level selected in its columns. */
    void mouseDown (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;

private:
    bool isLast() const;

    juce::String path, label;
    ScreenShell* const shell;
    SmallBrowser& owner;
};
