#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The introduction over the whole main component, as far as it exists: a panel that keeps
    every click from what lies beneath and closes itself on a click. */
class TutorialOverlay final : public juce::Component
{
public:
    TutorialOverlay();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;
};
