#pragma once

#include "gui/look/VendrilLookAndFeel.h"

/** The look of the editors' combo boxes and their lists: orange text, arrows and outlines on the
    dark background, the highlighted list entry on the bright orange, a smaller list font, and
    labels drawn plainly in their own colour and font. Message thread. */
class OrangePopupLookAndFeel : public VendrilLookAndFeel
{
public:
    OrangePopupLookAndFeel();

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::Font getPopupMenuFont() override;

    /** The label's text in its text colour (at half alpha when disabled), font and justification,
        fitted into the label less 2 px on the left and the right. */
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

protected:
    /** The label's text as drawLabel draws it, fitted into the given area of the label. */
    void drawLabelText (juce::Graphics& g, juce::Label& label, juce::Rectangle<int> area);
};
