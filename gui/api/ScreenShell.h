#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hrbControllableAPI
{
class Parameter;
}
class DialogService;
class TwinKeyboardComponent;
class VendrilLoop;

/** What the screens and the areas around them ask of the main component that holds them: its
    dialog service, which screen shows and the switch between them, the introduction, the
    browser's columns, the keyboard, the loop information line and the loop view's snap selector.
    The main component builds its parts with itself as their shell and hands it on to the parts
    inside them; a part built outside a main component has none (null) and leaves out what needs
    one. Message thread only. */
class ScreenShell
{
public:
    virtual ~ScreenShell() = default;

    /** The service through which the screens open their dialogs, menus and tasks. */
    virtual DialogService& getDialogService() const noexcept = 0;

    /** Whether the browser screen is the one shown (else the loop view screen). */
    virtual bool isBrowserScreenShown() const noexcept = 0;

    /** Shows the browser screen, or the loop view screen, at once (no slide); nothing happens
        when it is shown already or while a slide runs. */
    virtual void showBrowserScreen() = 0;
    virtual void showLoopViewScreen() = 0;

    /** For a drag on one of the screens: beyond the swipe threshold, switches to the other
        screen in the drag's direction. */
    virtual void swipe (juce::Component& draggedScreen, const juce::MouseEvent& drag) = 0;

    /** Shows the introduction over everything, or removes (and deletes) it. */
    virtual void showTutorial (bool show) = 0;

    /** Shows the browser screen and selects the sample (or opens the folder) with this URL in
        the library's columns. */
    virtual void revealSample (const juce::String& url) = 0;

    /** The twin keyboard of the key area. */
    virtual TwinKeyboardComponent& getKeyboard() noexcept = 0;

    /** Names the loop (null: none) in the loop information line. */
    virtual void showInLoopInfo (VendrilLoop* loop) = 0;

    /** The loop view's snap selector ("activeSnapMode") and its caption. */
    virtual hrbControllableAPI::Parameter& getActiveSnapModeParameter() noexcept = 0;
    virtual juce::String getSnapModeLabel() = 0;
};
