#pragma once

#include "gui/look/VendrilLookAndFeel.h"

/** The look of the library's filter buttons and their choice menus: black buttons framed in the
    dim orange, filled with the bright orange and framed in full orange while on, captions drawn
    as outlines in a bold font of 0.87 of the button's height, and menu items as tall as the
    button. Each button owns its own look, which must not outlive it. Message thread. */
class FilterButtonLookAndFeel final : public VendrilLookAndFeel
{
public:
    explicit FilterButtonLookAndFeel (juce::Button& owner);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isMouseOver,
                               bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;

private:
    juce::Button& button;
};
