/*
 * Finds out which kind of GUI component it was given by trying its concrete type, and connects it
 * to the player. The first match wins and returns true.
 */
#include "gui/browser/VendrilComponentConnector.h"

#include "gui/browser/BrowserScreen.h"
#include "gui/editor/spoolview/SpoolviewComponent.h"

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
    if (auto* spoolview = dynamic_cast<SpoolviewComponent*> (&component))
    {
        // The spoolview gets this connector and the engine instead of the player instance.
        spoolview->connect (*this, playerInstance.getEngine());
        return true;
    }
    return false;
}
