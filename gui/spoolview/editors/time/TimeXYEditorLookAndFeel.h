#pragma once

#include "gui/spoolview/editors/xy/OrangePopupLookAndFeel.h"

/** The look of the time editor: black buttons, lists and text fields in orange, a switch that is
    lit (orange tint) while it is off and dark with an orange outline while it is on, fonts that
    follow the height of their box, and combo boxes whose typed text is limited to a number.
    Message thread. */
class TimeXYEditorLookAndFeel final : public OrangePopupLookAndFeel
{
public:
    /** A label whose text editor takes at most 20 characters, each a digit or ".". */
    class RestrictedLabel final : public juce::Label
    {
    public:
        static constexpr int maximumLength = 20;
        static constexpr const char* allowedCharacters = "0123456789.";

    protected:
        juce::TextEditor* createEditorComponent() override;
    };

    TimeXYEditorLookAndFeel();

    /** Black; tinted with the bright highlight while the button is off, under the pointer or held;
        outlined 2 px in the highlight colour. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isMouseOver,
                               bool isButtonDown) override;

    /** The text as a bold path 0.87 × the button's height, dim while the button is on, bright while
        it is off, moved 1 px right and down while held, narrowed to at most 0.7 of its width to fit. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown) override;

    /** As the orange look draws labels, in the label font below and fitted 1 px inside the label. */
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    /** 0.6 × the height of the box or the label. */
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;

    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    /** The text box leaves the arrow's square at the right and a 1 px margin around. */
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
};
