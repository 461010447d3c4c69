/*
 * Fills the screen with the panel colour and passes drags on to the main component around it.
 */
#include "gui/editor/SpoolviewScreen.h"

#include "gui/browser/VendrilMainComponent.h"
#include "gui/editor/look/Palette.h"

SpoolviewScreen::SpoolviewScreen() : juce::Component ("spoolviewScreen")
{
}

void SpoolviewScreen::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelColour);
}

void SpoolviewScreen::mouseDrag (const juce::MouseEvent& event)
{
    // Without a main component above it the drag is ignored.
    if (auto* main = findParentMainComponent (this))
        main->swipe (*this, event);
}
