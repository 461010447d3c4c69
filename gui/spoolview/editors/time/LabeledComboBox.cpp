/*
 * Stacks a title label over a combo box and splits the height between them on each resize.
 */
#include "gui/spoolview/editors/time/LabeledComboBox.h"

LabeledComboBox::LabeledComboBox (const juce::String& title) : label (title, title)
{
    label.setJustificationType (juce::Justification::centred);
    comboBox.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    addAndMakeVisible (comboBox);
}

void LabeledComboBox::resized()
{
    auto area = getLocalBounds();
    // Integer halving gives an odd pixel to the box: 41 px become 20 and 21.
    label.setBounds (area.removeFromTop (getHeight() / 2).reduced (2, 1));
    comboBox.setBounds (area.reduced (1, 0));
}
