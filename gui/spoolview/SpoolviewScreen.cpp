/*
 * Hosts the loop view in a centred band of its height, fills the rest with the background colour
 * and hands its own drags to the shell.
 */
#include "gui/spoolview/SpoolviewScreen.h"

#include "gui/api/ScreenShell.h"
#include "gui/look/Palette.h"

namespace
{
// The loop view's band of the screen's height.
constexpr double viewTop = 0.04;
// At a height of 700 the view starts at 28 and is 644 high, which leaves 28 below.
constexpr double viewHeight = 0.92;
} // namespace

SpoolviewScreen::SpoolviewScreen (ScreenShell* screenShell) : juce::Component ("spoolviewScreen"), shell (screenShell)
{
    spoolview.setName ("spoolview");
    addAndMakeVisible (spoolview);
    setOpaque (true);
    setBufferedToImage (true);
    setSize (500, 700);
}

void SpoolviewScreen::paint (juce::Graphics& g)
{
    g.fillAll (Palette::backgroundColour);
}

void SpoolviewScreen::resized()
{
    spoolview.setBounds (0, juce::roundToInt (viewTop * getHeight()), getWidth(), juce::roundToInt (viewHeight * getHeight()));
}

void SpoolviewScreen::mouseDrag (const juce::MouseEvent& event)
{
    if (shell != nullptr)
        shell->swipe (*this, event);
}
