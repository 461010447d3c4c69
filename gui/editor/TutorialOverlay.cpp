/*
 * Paints a prompt on a slightly see-through panel and, when the mouse is released, asks the main
 * component to end the introduction.
 */
#include "gui/editor/TutorialOverlay.h"

#include "gui/browser/VendrilMainComponent.h"
#include "gui/editor/look/Palette.h"

TutorialOverlay::TutorialOverlay() : juce::Component ("tutorialOverlay")
{
}

void TutorialOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelColour.withAlpha (0.9f));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText ("Click to close the introduction", getLocalBounds(), juce::Justification::centred);
}

void TutorialOverlay::mouseUp (const juce::MouseEvent&)
{
    // Closing deletes this overlay: done after the mouse event is over.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)] {
        // The overlay may be deleted before this message runs; the safe pointer is then null and
        // nothing happens.
        if (self != nullptr)
            if (auto* main = findParentMainComponent (self.getComponent()))
                main->showTutorial (false);
    });
}
