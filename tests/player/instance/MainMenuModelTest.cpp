/*
 * Checks the main menu against a real player instance whose GUI holder and library are test
 * doubles. The fixture gives the instance a factory for a holder that offers two colour tags, and
 * registers a command target whose texts carry their own ids. Once connect has linked the model to
 * the instance, the menus are flattened into id and text pairs and compared, and a selected tag
 * item is followed through the holder into the fixture's tags vector. Before connect the model
 * must list no commands and pass no selection on.
 */
#include "player/instance/MainMenuModel.h"

#include "tests/player/engine/CountingLibrary.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace vendril::test;

/** The plain holder with a key menu of two colour tags, recording the tags it is asked for. */
class KeyMenuGui final : public VendrilPlayerGUI
{
public:
    explicit KeyMenuGui (std::vector<int>& tagsTarget) : tags (tagsTarget) {}
    // PlainPlayerGUI does not delete its main component, so this wrapper does; the body runs while
    // plain still exists, which keeps the getter usable.
    ~KeyMenuGui() override { delete plain.getMainComponent(); }

    juce::Component* getMainComponent() const override { return plain.getMainComponent(); }
    juce::Component* getBrowserScreen() const override { return nullptr; }
    juce::Component* getSpoolviewScreen() const override { return nullptr; }

    juce::PopupMenu buildKeyContextMenu (juce::ApplicationCommandManager&) override
    {
        juce::PopupMenu menu;
        menu.addItem (firstColourTagItemId, "Red");
        // The gap makes an id differ from its place in the menu: Blue is the second entry but
        // carries offset 3.
        menu.addItem (firstColourTagItemId + 3, "Blue");
        return menu;
    }

    void applyColourTag (int menuItemId) override { tags.push_back (menuItemId); }

private:
    std::vector<int>& tags;
    PlainPlayerGUI plain;
};

/** Registers every command id from 20000 to 20015 with the text "Command <id>". */
class CommandTexts final : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (int id = 20000; id <= 20015; ++id)
            commands.add (id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Command " + juce::String (id), {}, "Main", 0);
    }

    bool perform (const InvocationInfo&) override { return true; }
};

struct MenuItem
{
    int id;
    juce::String text;
    bool operator== (const MenuItem& other) const { return id == other.id && text == other.text; }
};

// Lets a failed comparison print readable items; GoogleTest finds it because it shares MenuItem's
// namespace.
std::ostream& operator<< (std::ostream& stream, const MenuItem& item)
{
    return stream << item.id << " " << item.text;
}

std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text });
    return items;
}

class MainMenu : public ::testing::Test
{
protected:
    MainMenu()
    {
        // The factory writes into tags through this, so tags is declared before instance and
        // destroyed after it.
        instance = new VendrilPlayerInstance ([this] { return std::make_unique<KeyMenuGui> (tags); },
                                              [] { return std::make_unique<CountingLibrary>(); });
        instance->getCommandManager().registerAllCommandsForTarget (&commands);
    }

    ScopedHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<int> tags;
    CommandTexts commands;
    VendrilPlayerInstance::Ptr instance;
    MainMenuModel model;
};

TEST_F (MainMenu, ListsTheCommandsWithTheirTextsAndTheHoldersKeyMenu)
{
    EXPECT_TRUE (itemsOf (model.getMenuForIndex (0, "Vendril")).empty()) << "nothing before connect";
    model.connect (*instance);

    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({ "Vendril", "Edit", "Help" }));
    EXPECT_EQ (itemsOf (model.getMenuForIndex (0, "Vendril")),
               (std::vector<MenuItem> { { 20006, "Command 20006" }, { 20008, "Command 20008" }, { 20009, "Command 20009" }, { 20012, "Command 20012" } }));
    EXPECT_EQ (itemsOf (model.getMenuForIndex (1, "Edit")),
               (std::vector<MenuItem> { { VendrilPlayerGUI::firstColourTagItemId, "Red" }, { VendrilPlayerGUI::firstColourTagItemId + 3, "Blue" } }));
    // Entry order counts as well: 20013 comes ahead of 20010 and 20011.
    EXPECT_EQ (itemsOf (model.getMenuForIndex (2, "Help")),
               (std::vector<MenuItem> { { 20013, "Command 20013" }, { 20010, "Command 20010" }, { 20011, "Command 20011" } }));
}

TEST_F (MainMenu, ASelectedItemReachesTheColourTags)
{
    model.menuItemSelected (VendrilPlayerGUI::firstColourTagItemId + 3, 1);
    EXPECT_TRUE (tags.empty()) << "nothing before connect";

    model.connect (*instance);
    model.menuItemSelected (VendrilPlayerGUI::firstColourTagItemId + 3, 1);
    // A single entry with the full id shows that the early selection was dropped rather than kept
    // for later, and that the base id is not subtracted.
    EXPECT_EQ (tags, std::vector<int> { VendrilPlayerGUI::firstColourTagItemId + 3 });
}
} // namespace
