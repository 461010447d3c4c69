#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box with its title above it: the title, centred, in the top half and the box, with
    centred text, in the bottom half. Message thread. */
class LabeledComboBox final : public juce::Component
{
public:
    explicit LabeledComboBox (const juce::String& title);

    juce::ComboBox& getComboBox() { return comboBox; }
    juce::Label& getLabel() { return label; }

    /** The title in the top half less 2 px left and right and 1 px above and below; the box in the
        bottom half less 1 px left and right. */
    void resized() override;

private:
    juce::Label label;
    juce::ComboBox comboBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledComboBox)
};
