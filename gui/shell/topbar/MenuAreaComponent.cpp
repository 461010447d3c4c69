/*
 * Hands the player instance to the menu model and paints every pixel itself, which the opaque flag
 * set at construction requires.
 */
#include "gui/shell/topbar/MenuAreaComponent.h"

MenuAreaComponent::MenuAreaComponent()
{
    setOpaque (true);
    addAndMakeVisible (menuBar);
}

void MenuAreaComponent::connect (VendrilPlayerInstance& instance)
{
    model.connect (instance);
}

void MenuAreaComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void MenuAreaComponent::resized()
{
    menuBar.setBounds (0, 1, getWidth() - 100, getHeight() - 1);
}
