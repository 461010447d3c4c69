#pragma once

#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/filter/LibraryFilterArea.h"
#include "gui/browser/userbanks/BrowserUserbankArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ScreenShell;

/** The browser screen of the main component: from top to bottom the library's filter area, the
    column browser, the prelisten area and, when switched on, the userbank area. It fills itself
    with the background colour, and a horizontal drag of more than 10 pixels on it switches the
    shell to the loop view. */
class BrowserScreen final : public juce::Component
{
public:
    /** The shell (the main component; null: none) goes to every area of the screen. */
    explicit BrowserScreen (ScreenShell* shell = nullptr);

    BrowserListArea& getListArea() noexcept { return listArea; }
    BrowserPrelistenArea& getPrelistenArea() noexcept { return prelistenArea; }
    LibraryFilterArea& getFilterArea() noexcept { return filterArea; }
    BrowserUserbankArea& getUserbankArea() noexcept { return userbankArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    ScreenShell* const shell;
    // Declared so that the list area, which listens to the prelisten area, goes first.
    BrowserUserbankArea userbankArea { shell };
    BrowserPrelistenArea prelistenArea { shell };
    BrowserListArea listArea { shell };
    LibraryFilterArea filterArea { shell };
};

/** The first ancestor of the component (never the component itself) that is a browser screen,
    or null. */
BrowserScreen* findParentBrowserScreen (const juce::Component* component);
