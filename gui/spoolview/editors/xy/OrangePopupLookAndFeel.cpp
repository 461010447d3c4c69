/*
 * Fills a colour table once in the constructor and overrides how text editors and labels are
 * drawn. The drawing methods ask the component for its colours, so one set on a single component
 * wins over this table.
 */
#include "gui/spoolview/editors/xy/OrangePopupLookAndFeel.h"

#include "gui/look/Palette.h"

namespace
{
constexpr float popupMenuFontHeight = 13.0f;
constexpr int labelSideMargin = 2;
} // namespace

OrangePopupLookAndFeel::OrangePopupLookAndFeel()
{
    for (const int id : std::initializer_list<int> { juce::ComboBox::textColourId, juce::ComboBox::arrowColourId, juce::ComboBox::buttonColourId,
                                                     juce::ComboBox::outlineColourId, juce::PopupMenu::textColourId, juce::PopupMenu::highlightedTextColourId,
                                                     juce::Label::textColourId })
        setColour (id, Palette::highlightColour);

    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::highlightBrightColour);
    setColour (juce::Label::backgroundColourId, Palette::backgroundColour);
    setColour (juce::TextEditor::backgroundColourId, Palette::highlightDimColour);
}

// The size is not needed, as fillAll covers the whole clip region.
void OrangePopupLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll (editor.findColour (juce::TextEditor::backgroundColourId));
}

void OrangePopupLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font OrangePopupLookAndFeel::getPopupMenuFont()
{
    return juce::Font (popupMenuFontHeight);
}

void OrangePopupLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawLabelText (g, label, label.getLocalBounds().reduced (labelSideMargin, 0));
}

// Kept apart from drawLabel so that a subclass can place the text in an area of its own.
void OrangePopupLookAndFeel::drawLabelText (juce::Graphics& g, juce::Label& label, juce::Rectangle<int> area)
{
    const auto colour = label.findColour (juce::Label::textColourId);
    // Halves whatever alpha the label's colour has: 0.8 becomes 0.4.
    g.setColour (label.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));
    g.setFont (getLabelFont (label));
    // The text gets a single line; JUCE squeezes text that is too wide and then shortens it with
    // an ellipsis.
    g.drawFittedText (label.getText(), area, label.getJustificationType(), 1);
}
