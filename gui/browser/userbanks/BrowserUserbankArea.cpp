/*
 * Frames the userbank browser with a title bar and a border. connect wires the container to the
 * library and the dialogs and then opens the root; resized sets the title height that paint uses.
 */
#include "gui/browser/userbanks/BrowserUserbankArea.h"

#include "gui/look/DrawFittedTextAsPath.h"
#include "gui/look/Palette.h"

BrowserUserbankArea::BrowserUserbankArea (ScreenShell* screenShell) : juce::Component ("userbankArea"), shell (screenShell)
{
    setOpaque (true);
    addAndMakeVisible (container);
    container.toBack();
    resized();
}

void BrowserUserbankArea::connect (VendrilPlayerInstance& instance, DialogService& dialogs)
{
    container.connectContainer (instance.getLibraryDatabase());
    container.connectUserbanks (instance, dialogs);
    // Comes last, as getRootItem gives null while the container has no library.
    container.openItem (container.getRootItem());
}

void BrowserUserbankArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (Palette::panelColour);
    g.fillRect (0, 0, getWidth(), titleHeight);

    g.setColour (Palette::greyTextColour);
    g.setFont ((float) container.getRowHeightFor (container.getHeight(), container.getWidth()));
    drawFittedTextAsPath (g, "Userbanks", 5.0f, 2.0f, (float) (getWidth() - 6), (float) (titleHeight - 4), juce::Justification::centredLeft, 1, 0.7f);

    g.setColour (Palette::greyColour);
    g.drawRect (getLocalBounds(), 1);
}

void BrowserUserbankArea::resized()
{
    // A width of 840 gives a title of 30; the container then starts at 31 and ends 2 above the
    // bottom edge.
    titleHeight = getWidth() / 28;
    container.setBounds (2, titleHeight + 1, getWidth() - 4, getHeight() - titleHeight - 3);
}
