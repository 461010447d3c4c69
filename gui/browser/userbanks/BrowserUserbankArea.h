#pragma once

#include "gui/browser/userbanks/UserbankFolderContainer.h"

/** The browser screen's bottom panel of userbanks: the title "Userbanks" over the userbank
    browser. Hidden until the user switches it on. Message thread. */
class BrowserUserbankArea final : public juce::Component
{
public:
    /** The shell (null: none) goes to the userbank browser. */
    explicit BrowserUserbankArea (ScreenShell* shell = nullptr);

    /** Opens the browser on the library's userbank tree of the instance. */
    void connect (VendrilPlayerInstance& instance, DialogService& dialogs);

    UserbankFolderContainer& getContainer() noexcept { return container; }

    /** The shell given at construction, or null. */
    ScreenShell* getShell() const noexcept { return shell; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    ScreenShell* const shell;
    UserbankFolderContainer container { shell };
    int titleHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserUserbankArea)
};
