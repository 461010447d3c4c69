/*
 * Matches a component against the screens' composite classes, one cast after another, and calls
 * connect on the first that fits with what that class takes: the player instance, its engine, this
 * connector, the filter options or a dialog service. Whether the controllable is the filter
 * options splits the classes into two groups, one for each walk. The result says that a class was
 * recognised, not that connect was called.
 */
#include "gui/shell/VendrilComponentConnector.h"

#include "gui/api/ScreenShell.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/keys/KeyAssignmentArea.h"
#include "gui/shell/topbar/MenuAreaComponent.h"
#include "gui/shell/topbar/SmallBrowser.h"
#include "gui/shell/topbar/TopBarComponent.h"
#include "gui/spoolview/SpoolviewComponent.h"

bool VendrilComponentConnector::connectComponent (juce::Component& component, hrbControllableAPI::Controllable& controllable,
                                                  const juce::String&, hrbControllableAPI::Parameter*)
{
    // The filter area and its buttons belong to the walk over the library's filter options; the
    // walk over the engine passes them by.
    auto* options = dynamic_cast<LibraryFilterOptions*> (&controllable);
    if (auto* button = dynamic_cast<LibraryFilterButton*> (&component))
    {
        // On the engine's walk options is null: the button stays unconnected, and the true below
        // still claims it, so the later checks do not run.
        if (options != nullptr)
            button->connect (*options);
        return true;
    }
    if (auto* filterArea = dynamic_cast<LibraryFilterArea*> (&component))
    {
        if (options != nullptr)
            filterArea->connect (*this, *options);
        return true;
    }
    // Under the filter options a top bar, say, gives false and gets no connect call. The two
    // checks above must stay before this line, or the filter parts would never be connected.
    if (options != nullptr)
        return false;

    if (auto* listArea = dynamic_cast<BrowserListArea*> (&component))
    {
        listArea->connect (playerInstance);
        return true;
    }
    if (auto* keyboard = dynamic_cast<TwinKeyboardComponent*> (&component))
    {
        keyboard->connect (playerInstance);
        return true;
    }
    if (auto* keyArea = dynamic_cast<KeyAssignmentArea*> (&component))
    {
        keyArea->connect (*this, playerInstance);
        return true;
    }
    if (auto* progressBar = dynamic_cast<JobQueueProgressBar*> (&component))
    {
        progressBar->connect (*this, playerInstance);
        return true;
    }
    if (auto* userbankArea = dynamic_cast<BrowserUserbankArea*> (&component))
    {
        // The dialog service comes from the shell, so an area without a shell stays unconnected
        // though it still counts as recognised.
        if (auto* shell = userbankArea->getShell())
            userbankArea->connect (playerInstance, shell->getDialogService());
        return true;
    }
    if (auto* prelistenArea = dynamic_cast<BrowserPrelistenArea*> (&component))
    {
        prelistenArea->connect (playerInstance);
        return true;
    }
    if (auto* spoolview = dynamic_cast<SpoolviewComponent*> (&component))
    {
        spoolview->connect (*this, playerInstance.getEngine());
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
