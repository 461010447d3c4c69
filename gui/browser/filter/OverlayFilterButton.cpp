/*
 * Hides itself on a press without calling the base class, and leaves showing it again to
 * LibraryFilterArea.
 */
#include "gui/browser/filter/OverlayFilterButton.h"

OverlayFilterButton::OverlayFilterButton (const juce::String& name, juce::Component& targetComponent, ScreenShell* screenShell)
    : LibraryFilterButton (name, screenShell),
      target (targetComponent)
{
}

void OverlayFilterButton::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
    target.grabKeyboardFocus();
}
