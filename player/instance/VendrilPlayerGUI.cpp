/*
 * Makes the plain holder's empty main component and gives holders without screens of their own
 * their defaults: the framework's connector, and a key selection that writes straight to the
 * engine's "editLoopIndex".
 */
#include "player/instance/VendrilPlayerGUI.h"

#include "player/engine/VendrilEngine.h"
#include "player/settings/VendrilSettings.h"

namespace
{
juce::Component* createMainComponent()
{
    const int width = VendrilSettings::getInstance()->getGuiWidthOnStartupParameter()->getValue()->getAsInt();
    auto* component = new juce::Component ("main");
    // The width is divided by 0.75 and rounded: a width of 500 gives 666.67, so a height of 667.
    component->setSize (width, juce::roundToInt (width / PlainPlayerGUI::aspectRatio));
    return component;
}
} // namespace

PlainPlayerGUI::PlainPlayerGUI() : mainComponent (createMainComponent())
{
}

juce::ReferenceCountedObjectPtr<hrbControllableToolbox::ControllableComponentConnector>
VendrilPlayerGUI::makeComponentConnector (VendrilPlayerInstance&)
{
    return new hrbControllableToolbox::ControllableComponentConnector();
}

void VendrilPlayerGUI::selectSingleKey (VendrilEngine& engine, int key)
{
    engine.getDispatcher().getParameter ("editLoopIndex")->getValue()->setFromInt (key);
}
