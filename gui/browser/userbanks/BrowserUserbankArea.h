#pragma once

#include "gui/browser/userbanks/UserbankFolderContainer.h"

/** The browser screen's bottom panel of userbanks: the title "Userbanks" over the userbank
    browser. Hidden until the user switches it on. Message thread. */
class BrowserUserbankArea final : public juce::Component
{
public:
    BrowserUserbankArea();

    /** Opens the browser on the library's userbank tree of the instance. */
    void connect (VendrilPlayerInstance& instance, DialogService& dialogs);

    UserbankFolderContainer& getContainer() noexcept { return container; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    UserbankFolderContainer container;
    int titleHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserUserbankArea)
};
