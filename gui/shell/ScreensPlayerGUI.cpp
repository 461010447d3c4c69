/*
 * Builds the screens' main component and a dialog service, and links them to the player instance,
 * the keyboard and the command manager. The constructor needs its members in declared order: the
 * service first, because the main component is created with a reference to it. Requests about keys
 * go down to the keyboard in the key assignment area, while the first-startup question goes
 * through the service and continues in a callback.
 */
#include "gui/shell/ScreensPlayerGUI.h"

#include "gui/keys/KeyContextMenu.h"
#include "gui/look/VendrilLookAndFeel.h"
#include "gui/look/dialogs/JuceDialogService.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/VendrilComponentConnector.h"
#include "player/settings/VendrilSettings.h"

namespace
{
VendrilMainComponent* createMainComponent (DialogService& dialogs)
{
    // Every component, the main component's children included, draws in the shared look.
    juce::LookAndFeel::setDefaultLookAndFeel (VendrilLookAndFeel::getInstance());
    auto* component = new VendrilMainComponent (dialogs);
    const int width = VendrilSettings::getInstance()->getGuiWidthOnStartupParameter()->getValue()->getAsInt();
    // Height follows from the start-up width by the base aspect; the cast to double keeps the
    // division from truncating before the rounding.
    component->setSize (width, juce::roundToInt (width * (double) VendrilMainComponent::baseHeight / VendrilMainComponent::baseWidth));
    return component;
}
} // namespace

ScreensPlayerGUI::ScreensPlayerGUI (const DialogServiceFactory& makeDialogs)
    : dialogs (makeDialogs != nullptr ? makeDialogs() : std::make_unique<JuceDialogService>()),
      mainComponent (createMainComponent (*dialogs))
{
}

VendrilPlayerInstance::GuiHolderFactory ScreensPlayerGUI::makeFactory (const DialogServiceFactory& makeDialogs)
{
    // The lambda copies the factory, so the returned function stays usable after the argument is
    // gone.
    return [makeDialogs] { return std::make_unique<ScreensPlayerGUI> (makeDialogs); };
}

juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector>
ScreensPlayerGUI::makeComponentConnector (VendrilPlayerInstance& instance)
{
    return new VendrilComponentConnector (instance);
}

void ScreensPlayerGUI::selectSingleKey (VendrilEngine&, int key)
{
    mainComponent->getKeyAssignmentArea().getKeyboard().selectSingleKey (key);
}

juce::PopupMenu ScreensPlayerGUI::buildKeyContextMenu (juce::ApplicationCommandManager& commands)
{
    // A keyboard that is not connected yet knows no keys to act on.
    if (auto& keyboard = mainComponent->getKeyAssignmentArea().getKeyboard(); keyboard.getPlayerInstance() != nullptr)
        commands.setFirstCommandTarget (&keyboard);

    // The target is set before the menu is filled, since JUCE looks up a command's target when its
    // item is added.
    juce::PopupMenu menu;
    ::buildKeyContextMenu (menu, commands);
    return menu;
}

void ScreensPlayerGUI::applyColourTag (int menuItemId)
{
    mainComponent->getKeyAssignmentArea().getKeyboard().applyColourTag (menuItemId);
}

void ScreensPlayerGUI::offerIntroduction (juce::ApplicationCommandManager& commands, bool standalone)
{
    // The answer arrives through a callback that holds this object and the command manager by
    // reference, so both must still exist then. After "No", the false argument makes the setup
    // command run synchronously.
    dialogs->askOkCancel (juce::MessageBoxIconType::QuestionIcon, "First startup",
                          "This is the first time you started Vendril, do you want to see a short introduction?", "Yes", "No",
                          [this, &commands, standalone] (bool showIntroduction) {
                              if (showIntroduction)
                                  mainComponent->showTutorial (true);
                              else
                                  commands.invokeDirectly (standalone ? MainApplicationCommandTarget::setupAudioTab
                                                                      : MainApplicationCommandTarget::setup,
                                                           false);
                          });
}
