#pragma once

#include "gui/look/dialogs/DialogService.h"
#include "gui/shell/VendrilMainComponent.h"
#include "player/instance/VendrilPlayerInstance.h"
#include "player/userbank/UserbankWarnings.h"

#include <functional>
#include <memory>

/** The GUI holder of the screens: it makes the main component at the start-up width of the
    setting "guiWidthOnStartup" (height by the main component's aspect), keeps it for every
    editor window, owns the dialog service that the screens reach through the main component,
    gives the processor the screens' component connector and runs the library's long operations
    in progress windows. */
class ScreensPlayerGUI final : public VendrilPlayerGUI
{
public:
    using DialogServiceFactory = std::function<std::unique_ptr<DialogService>()>;

    /** A null factory makes the JUCE dialog service. */
    explicit ScreensPlayerGUI (const DialogServiceFactory& makeDialogs = nullptr);

    /** The factory of the player instance that makes this holder. */
    static VendrilPlayerInstance::GuiHolderFactory makeFactory (const DialogServiceFactory& makeDialogs = nullptr);

    juce::Component* getMainComponent() const override { return mainComponent; }
    juce::Component* getBrowserScreen() const override { return &mainComponent->getBrowserScreen(); }
    juce::Component* getSpoolviewScreen() const override { return &mainComponent->getSpoolviewScreen(); }
    /** The keyboard's key menu; the keyboard of the main component becomes the commands' first
        target, so that the items follow its selection. */
    juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager& commands) override;

    /** Tags the selected keys of the main component's keyboard. */
    void applyColourTag (int menuItemId) override;
    juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector>
    makeComponentConnector (VendrilPlayerInstance& instance) override;
    ProgressTaskRunner& getProgressTaskRunner() override { return *dialogs; }

    /** Asks "First startup": "Yes" shows the introduction, "No" opens the setup window (on its
        audio tab in the Standalone) through the command manager. */
    void offerIntroduction (juce::ApplicationCommandManager& commands, bool standalone) override;

    /** The keyboard of the key assignment area selects the key alone. */
    void selectSingleKey (VendrilEngine& engine, int key) override;

    VendrilMainComponent& getVendrilMainComponent() const noexcept { return *mainComponent; }
    DialogService& getDialogService() const noexcept { return *dialogs; }

    /** The userbank actions' warnings, shown as message boxes of the dialog service. */
    UserbankWarnings& getUserbankWarnings() override { return warnings; }

private:
    class DialogWarnings final : public UserbankWarnings
    {
    public:
        explicit DialogWarnings (DialogService& service) : dialogs (service) {}
        void showWarning (const juce::String& title, const juce::String& message) override
        {
            dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, title, message);
        }

    private:
        DialogService& dialogs;
    };

    const std::unique_ptr<DialogService> dialogs;
    DialogWarnings warnings { *dialogs };
    VendrilMainComponent* const mainComponent;
};
