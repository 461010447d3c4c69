#pragma once

#include "gui/browser/BrowserFolderContainer.h"
#include "player/instance/VendrilPlayerInstance.h"

/** The browser screen's column browser. It rebuilds the columns whenever the library has rebuilt
    its tree, and repaints the last column whenever the prelisten area changes its selection or
    its play state, so that the play and pause icons follow. Message thread. */
class BrowserListArea final : public juce::Component, public juce::ChangeListener
{
public:
    /** The shell (null: none) goes to the columns. */
    explicit BrowserListArea (ScreenShell* shell = nullptr);
    ~BrowserListArea() override;

    /** Listens to the instance's library and to the prelisten area of the enclosing browser
        screen. The columns stay empty until the library's next change message. */
    void connect (VendrilPlayerInstance& instance);

    BrowserFolderContainer& getFolderContainer() noexcept { return folderContainer; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void disconnect();

    VendrilSampleLibrary* library = nullptr;
    juce::ChangeBroadcaster* prelistenArea = nullptr;
    BrowserFolderContainer folderContainer;

    JUCE_DECLARE_NON_COPYABLE (BrowserListArea)
};
