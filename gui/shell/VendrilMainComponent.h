#pragma once

#include "gui/api/ScreenShell.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/keys/KeyAssignmentArea.h"
#include "gui/keys/LoopInfoComponent.h"
#include "gui/look/dialogs/DialogService.h"
#include "gui/shell/ImagePainter.h"
#include "gui/shell/topbar/MenuAreaComponent.h"
#include "gui/shell/topbar/TopBarComponent.h"
#include "gui/shell/topbar/TutorialOverlay.h"
#include "gui/spoolview/SpoolviewScreen.h"

#include <memory>

/** The top-level component of the screens, kept by the GUI holder for the whole life of a player
    instance and shown by every editor window. It holds the loop view screen and the browser
    screen, of which one is shown at a time in the same place, and around them the parts shown on
    both: the key area, the menu area, the top bar, the loop information line, two logos and the
    icon. It slides from one screen to the other in 250 ms and shows and removes the
    introduction. It is the shell of every part it holds: each gets the component at construction
    and asks it for what lies outside itself. Message thread only. */
class VendrilMainComponent final : public juce::Component, public ScreenShell
{
public:
    static constexpr int baseWidth = 525;
    static constexpr int baseHeight = 700;
    static constexpr int slideMs = 250;

    /** A horizontal drag longer than this switches screens. */
    static constexpr int swipeThreshold = 10;

    /** The dialogs of the screens go through the service, which outlives the component. */
    explicit VendrilMainComponent (DialogService& dialogs);
    ~VendrilMainComponent() override;

    DialogService& getDialogService() const noexcept override { return dialogs; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Makes the screen the current one. direction > 0 slides the old screen out to the right,
        < 0 to the left, 0 hides it at once. Nothing happens when the screen is shown already
        or while a slide runs. After a switch the top bar's switch buttons show the new screen. */
    void switchToScreen (juce::Component& screen, int direction);

    /** For a drag on one of the screens: beyond the swipe threshold, switches to the other
        screen in the drag's direction. */
    void swipe (juce::Component& draggedScreen, const juce::MouseEvent& drag) override;

    bool isBrowserScreenShown() const noexcept override { return currentScreen == &browserScreen; }
    void showBrowserScreen() override { switchToScreen (browserScreen, 0); }
    void showLoopViewScreen() override { switchToScreen (spoolviewScreen, 0); }

    /** Shows the introduction over everything, or removes it. */
    void showTutorial (bool show) override;
    bool isTutorialShown() const noexcept { return tutorial != nullptr; }

    /** The browser screen's columns, the key area's keyboard, the loop information line and the
        loop view's snap selector, as the shell gives them to the parts. */
    void revealSample (const juce::String& url) override;
    TwinKeyboardComponent& getKeyboard() noexcept override { return keyArea.getKeyboard(); }
    void showInLoopInfo (VendrilLoop* loop) override { loopInfo.setLoop (loop); }
    hrbControllableAPI::Parameter& getActiveSnapModeParameter() noexcept override;
    juce::String getSnapModeLabel() override;

    BrowserScreen& getBrowserScreen() noexcept { return browserScreen; }
    SpoolviewScreen& getSpoolviewScreen() noexcept { return spoolviewScreen; }
    KeyAssignmentArea& getKeyAssignmentArea() noexcept { return keyArea; }
    LoopInfoComponent& getLoopInfo() noexcept { return loopInfo; }
    ImagePainter& getPublisherLogo() noexcept { return publisherLogo; }
    ImagePainter& getProductLogo() noexcept { return productLogo; }
    juce::ImageButton& getIconButton() noexcept { return iconButton; }

    /** Where the child goes in a component of this size; the screens' places included. */
    static juce::Rectangle<int> getLoopViewBounds (int width, int height);
    static juce::Rectangle<int> getBrowserBounds (int width, int height);

private:
    juce::Rectangle<int> getScreenBounds (const juce::Component& screen) const;

    DialogService& dialogs;
    /** The logos and the icon draw their artwork plainly, filling their places, not as buttons of
        the product's look. Declared before them, so that it outlives them. */
    juce::LookAndFeel_V1 artworkLook;
    juce::Component* currentScreen = nullptr;
    std::unique_ptr<TutorialOverlay> tutorial;
    juce::ComponentAnimator animator;

    SpoolviewScreen spoolviewScreen { this };
    BrowserScreen browserScreen { this };
    ImagePainter publisherLogo;
    ImagePainter productLogo;
    KeyAssignmentArea keyArea { this };
    MenuAreaComponent menuArea;
    TopBarComponent topBar { this };
    juce::ImageButton iconButton { "new button" };
    LoopInfoComponent loopInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendrilMainComponent)
};
