#include "gui/browser/VendrilComponentConnector.h"

#include "gui/browser/BrowserScreen.h"
#include "gui/editor/topbar/MenuAreaComponent.h"
#include "gui/editor/topbar/SmallBrowser.h"
#include "gui/editor/topbar/TopBarComponent.h"

bool VendrilComponentConnector::connectComponent (juce::Component& component, hrbControllableAPI::Controllable&,
                                                  const juce::String&, hrbControllableAPI::Parameter*)
{
    if (auto* listArea = dynamic_cast<BrowserListArea*> (&component))
    {
        listArea->connect (playerInstance);
        return true;
    }
    if (auto* prelistenArea = dynamic_cast<BrowserPrelistenArea*> (&component))
    {
        prelistenArea->connect (playerInstance);
        return true;
    }
    if (auto* topBar = dynamic_cast<TopBarComponent*> (&component))
    {
        topBar->connect (*this, playerInstance);
        return true;
    }
    if (auto* smallBrowser = dynamic_cast<SmallBrowser*> (&component))
    {
        smallBrowser->connect (*this, playerInstance);
        return true;
    }
    if (auto* menuArea = dynamic_cast<MenuAreaComponent*> (&component))
    {
        menuArea->connect (playerInstance);
        return true;
    }
    return false;
}
