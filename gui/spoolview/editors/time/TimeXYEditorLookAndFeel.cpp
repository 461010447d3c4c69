/*
 * Overrides how buttons, labels and combo boxes are coloured, drawn and laid out. Sizes derive
 * from the component's current height, so text scales with the layout. A combo box gets its text
 * label from createComboBoxTextBox, and that label restricts typing when it creates its editor.
 * Both font methods share one proportion, and positionComboBoxText applies the combo box font to
 * the label.
 */
#include "gui/spoolview/editors/time/TimeXYEditorLookAndFeel.h"

#include "gui/look/Palette.h"

namespace
{
constexpr float buttonOutlineThickness = 2.0f;
constexpr float buttonFontProportion = 0.87f;
/** The button text sits this much higher than the centre of the button. */
constexpr float buttonTextRaise = 0.5f;
constexpr float minimumHorizontalScale = 0.7f;
constexpr float boxFontProportion = 0.6f;
constexpr int labelMargin = 1;
} // namespace

juce::TextEditor* TimeXYEditorLookAndFeel::RestrictedLabel::createEditorComponent()
{
    // The base class builds the editor and the limits are added to it. A minus sign or a comma
    // isn't in the allowed set, so neither can be typed.
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setInputRestrictions (maximumLength, allowedCharacters);
    return textEditor;
}

TimeXYEditorLookAndFeel::TimeXYEditorLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    setColour (juce::TextButton::buttonOnColourId, Palette::highlightBrightColour);
    setColour (juce::TextButton::textColourOffId, Palette::highlightDimColour);
    setColour (juce::TextButton::textColourOnId, Palette::highlightColour);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::textColourId, Palette::highlightDimColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::highlightColour);
}

void TimeXYEditorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isMouseOver,
                                                    bool isButtonDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (juce::Colours::black);
    g.fillRect (bounds);
    // Only a button that is on, not hovered and not held stays black; the fill therefore marks the
    // off state, the reverse of a usual toggle.
    if (! button.getToggleState() || isMouseOver || isButtonDown)
    {
        g.setColour (Palette::highlightBrightColour);
        g.fillRect (bounds);
    }
    // Drawn last so that the fill doesn't cover the outline.
    g.setColour (Palette::highlightColour);
    g.drawRect (bounds, buttonOutlineThickness);
}

void TimeXYEditorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    const juce::Font font (juce::Font ((float) button.getHeight() * buttonFontProportion).boldened());
    auto area = button.getLocalBounds().toFloat().translated (0.0f, -buttonTextRaise);
    // Added to the upward shift, so held text sits 0.5 px below the centre instead of 0.5 px above
    // it.
    if (isButtonDown)
        area = area.translated (1.0f, 1.0f);

    juce::GlyphArrangement glyphs;
    // Limited to one line; the glyphs are then turned into a path, which is filled with a single
    // colour.
    glyphs.addFittedText (font, button.getButtonText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred, 1, minimumHorizontalScale);
    juce::Path text;
    glyphs.createPath (text);
    g.setColour (button.getToggleState() ? Palette::highlightDimColour : Palette::highlightColour);
    g.fillPath (text);
}

void TimeXYEditorLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawLabelText (g, label, label.getLocalBounds().reduced (labelMargin));
}

juce::Font TimeXYEditorLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A box 20 px high gets a 12 px font.
    return juce::Font ((float) box.getHeight() * boxFontProportion);
}

juce::Font TimeXYEditorLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font ((float) label.getHeight() * boxFontProportion);
}

juce::Label* TimeXYEditorLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label.
    return new RestrictedLabel();
}

void TimeXYEditorLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // An 80 by 20 box gives a label 63 px wide and 18 px high, ending at x = 64 and leaving 16 px
    // for the arrow.
    label.setBounds (1, 1, box.getWidth() - box.getHeight() + 3, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}
