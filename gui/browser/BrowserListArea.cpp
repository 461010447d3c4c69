/*
 * Ties the columns to two sources of change messages: connect registers with the library and the
 * prelisten area, and changeListenerCallback tells them apart by the sender. A library message
 * reopens the columns from the root, while one from the other source only refreshes the last
 * column. disconnect undoes both registrations, and both connect and the destructor go through it.
 */
#include "gui/browser/BrowserListArea.h"

#include "gui/browser/BrowserScreen.h"

BrowserListArea::BrowserListArea (ScreenShell* shell) : juce::Component ("new component"), folderContainer (shell)
{
    setOpaque (true);
    addAndMakeVisible (folderContainer);
    folderContainer.toBack();
}

BrowserListArea::~BrowserListArea()
{
    disconnect();
}

void BrowserListArea::disconnect()
{
    if (library != nullptr)
        library->removeChangeListener (this);
    if (prelistenArea != nullptr)
        prelistenArea->removeChangeListener (this);
}

void BrowserListArea::connect (VendrilPlayerInstance& instance)
{
    disconnect();
    library = &instance.getLibraryDatabase();
    library->addChangeListener (this);
    folderContainer.connectContainer (*library);

    // Found by climbing the parents, so this area must already sit inside a browser screen;
    // otherwise the pointer stays null and changes of the play state repaint nothing.
    auto* screen = findParentBrowserScreen (this);
    prelistenArea = screen != nullptr ? &screen->getPrelistenArea() : nullptr;
    if (prelistenArea != nullptr)
        prelistenArea->addChangeListener (this);
}

void BrowserListArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == library)
    {
        folderContainer.openItem (folderContainer.getRootItem());
    }
    else if (auto* last = folderContainer.getLastList())
    {
        last->updateContent();
        last->repaint();
    }
}

void BrowserListArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void BrowserListArea::resized()
{
    folderContainer.setBounds (getLocalBounds());
}
