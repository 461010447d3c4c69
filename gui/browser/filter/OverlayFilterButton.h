#pragma once

#include "gui/browser/filter/LibraryFilterButton.h"

/** The caption that covers an empty search box: a press hides it and puts the keyboard focus
    into the box it covers. It never clicks. Message thread. */
class OverlayFilterButton final : public LibraryFilterButton
{
public:
    /** The target must outlive the button. */
    OverlayFilterButton (const juce::String& name, juce::Component& target, ScreenShell* shell);

    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::Component& target;
};
