#include "gui/shell/topbar/MenuAreaComponent.h"

#include "player/instance/VendrilPlayerInstance.h"
#include "tests/gui/support/InProcessProduct.h"
#include "tests/gui/support/MainComponentRelease.h"
#include "tests/gui/support/MouseGestures.h"
#include "tests/gui/support/ScriptedDialogService.h"
#include "tests/gui/support/WindowProbes.h"
#include "tests/library/support/EmptySampleLibrary.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** A GUI holder whose key menu holds two key commands and a colour tag, and which records the
    colour tags applied. */
class KeyMenuHolder final : public VendrilPlayerGUI
{
public:
    juce::Component* getMainComponent() const override { return mainComponent; }
    juce::Component* getBrowserScreen() const override { return nullptr; }
    juce::Component* getSpoolviewScreen() const override { return nullptr; }
    juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager&) override
    {
        juce::PopupMenu menu;
        menu.addItem (10010, "Copy Loop");
        menu.addItem (10011, "Paste Loop");
        menu.addItem (firstColourTagItemId + 2, "Green");
        return menu;
    }
    void applyColourTag (int menuItemId) override { appliedTags.push_back (menuItemId); }

    std::vector<int> appliedTags;

private:
    juce::Component* const mainComponent = new juce::Component();
};

/** The titles that the children of the component give to assistive technology, in order. */
juce::StringArray childTitles (juce::Component& component)
{
    juce::StringArray titles;
    for (auto* child : component.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            titles.add (handler->getTitle());
    return titles;
}

/** The pop-up menu window on the desktop, or null. */
juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->isShowing() && window->getAccessibilityHandler() != nullptr
                                                     && window->getAccessibilityHandler()->getRole() == juce::AccessibilityRole::popupMenu)
            return window;
    return nullptr;
}

/** A menu area at the main component's size of it (345 × 24) in a window of its own, connected to
    an instance whose GUI holder has the key menu above. */
class MenuAreaWindow : public ::testing::Test
{
protected:
    MenuAreaWindow()
    {
        area.connect (*instance);
        area.setBounds (30, 30, 345, 24);
        area.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        area.setVisible (true);
    }

    ~MenuAreaWindow() override { juce::PopupMenu::dismissAllActiveMenus(); }

    KeyMenuHolder& holder() const { return dynamic_cast<KeyMenuHolder&> (instance->getGuiHolder()); }

    juce::MenuBarComponent& bar() { return *dynamic_cast<juce::MenuBarComponent*> (area.getChildComponent (0)); }

    ScopedHome home;
    ScopedPointerAway pointerAway;
    VendrilPlayerInstance::Ptr instance { new VendrilPlayerInstance ([] { return std::make_unique<KeyMenuHolder>(); },
                                                                     [] { return std::make_unique<EmptySampleLibrary>(); }) };
    MainComponentRelease mainComponentRelease { *instance };
    MenuAreaComponent area;
};

// The bar leaves a line on top and 100 pixels at the right, and shows the three menus on black.
TEST_F (MenuAreaWindow, ShowsTheThreeMenusOnBlack)
{
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (0, 1, 245, 23));

    EXPECT_EQ (childTitles (bar()), juce::StringArray ({ "Vendril", "Edit", "Help" }));

    const auto image = area.createComponentSnapshot (area.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (300, 12), juce::Colours::black) << "the free end";
    EXPECT_EQ (image.getPixelAt (100, 0), juce::Colours::black) << "the line above the bar";
}

// "Edit", clicked in the bar, opens the key menu of the GUI holder without blocking; the colour
// tag chosen in it goes back to the holder.
TEST_F (MenuAreaWindow, EditOpensTheKeyMenuAndItsChoiceReachesTheHolder)
{
    auto* edit = bar().getChildComponent (1);
    ASSERT_NE (edit, nullptr);
    // An open menu closes itself when no window of the process has the keyboard, which without a
    // window manager follows the pointer: the pointer goes where the click is.
    juce::Desktop::setMousePosition (edit->getScreenBounds().getCentre());
    area.getPeer()->grabFocus();
    clickThroughPeer (*edit, edit->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return findOpenMenu() != nullptr; }));
    auto* menu = findOpenMenu();
    EXPECT_EQ (childTitles (*menu), juce::StringArray ({ "Copy Loop", "Paste Loop", "Green" }));

    // The third item by the keyboard, as the menu takes it.
    for (int key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menu->getPeer()->handleKeyPress (juce::KeyPress (key));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! holder().appliedTags.empty(); }));
    EXPECT_EQ (holder().appliedTags, std::vector<int> { VendrilPlayerGUI::firstColourTagItemId + 2 });
    EXPECT_EQ (findOpenMenu(), nullptr);
}

// On the product the menu area is the main component's, and "Edit" lists the keys' commands.
TEST (MenuAreaOnTheProduct, EditListsTheKeyCommands)
{
    ScopedHome home;
    ScopedPointerAway pointerAway;
    InProcessProduct product (&ScriptedDialogService::makeAnsweringNo);
    product.getProcessor().getPlayerInstance().setDemoSoundbankLocator ([] { return juce::File(); });
    auto& editor = product.openEditor();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return product.getProcessor().getPlayerInstance().haveFirstStartActionsRun(); }, 20000));

    auto* area = findDescendant<MenuAreaComponent> (product.getMainComponent());
    ASSERT_NE (area, nullptr);
    auto* bar = findDescendant<juce::MenuBarComponent> (*area);
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (childTitles (*bar), juce::StringArray ({ "Vendril", "Edit", "Help" }));

    auto* edit = bar->getChildComponent (1);
    juce::Desktop::setMousePosition (edit->getScreenBounds().getCentre());
    editor.getPeer()->grabFocus();
    clickThroughPeer (*edit, edit->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([] { return findOpenMenu() != nullptr; }));
    EXPECT_EQ (childTitles (*findOpenMenu()), juce::StringArray ({ "Clear...", "Export...", "Color Tag...", "Show...", "Key Settings" }));
    juce::PopupMenu::dismissAllActiveMenus();
}
} // namespace
