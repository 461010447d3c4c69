#include "gui/browser/BrowserScreen.h"

#include "gui/browser/VendrilMainComponent.h"
#include "gui/editor/look/Palette.h"

BrowserScreen::BrowserScreen() : juce::Component ("browserScreen")
{
}

void BrowserScreen::paint (juce::Graphics& g)
{
    g.fillAll (Palette::backgroundColour);
}

void BrowserScreen::mouseDrag (const juce::MouseEvent& event)
{
    if (auto* main = findParentMainComponent (this))
        main->swipe (*this, event);
}
