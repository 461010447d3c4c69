/*
 * Builds the menu of a key and translates a chosen colour tag back into a colour code. Both
 * directions rest on the order of the table in getColourTags(): a tag's item id is the first tag
 * id plus its index. The other entries are commands of KeyCommands, run through the command
 * manager.
 */
#include "gui/keys/KeyContextMenu.h"

#include "gui/keys/KeyCommands.h"
#include "gui/look/Palette.h"
#include "player/instance/MainMenuModel.h"

namespace
{
// The index of "None" in the table below; it must change if entries are added or moved before it.
constexpr int noneTag = 4;
} // namespace

const std::array<ColourTag, 5>& getColourTags()
{
    static const std::array<ColourTag, 5> tags { { { "Green", juce::Colour (0xff048c3a) },
                                                   { "Blue", juce::Colour (0xff009fd4) },
                                                   { "Purple", juce::Colour (0xffb50489) },
                                                   { "Red", juce::Colour (0xffff0000) },
                                                   { "None", Palette::greyTextColour } } };
    return tags;
}

juce::String colourCodeForMenuItem (int itemId)
{
    const int tag = itemId - VendrilPlayerGUI::firstColourTagItemId;
    // Ids outside the tag range give an empty string, which tells the caller that no tag was
    // chosen.
    if (! juce::isPositiveAndBelow (tag, static_cast<int> (getColourTags().size())))
        return {};

    // The first id gives "ff048c3a" for green. "None" is listed in grey but yields black,
    // "ff000000".
    return (tag == noneTag ? juce::Colours::black : getColourTags()[static_cast<size_t> (tag)].colour).toString();
}

void buildKeyContextMenu (juce::PopupMenu& menu, juce::ApplicationCommandManager& commands)
{
    juce::PopupMenu tags;
    int itemId = VendrilPlayerGUI::firstColourTagItemId;
    for (const auto& tag : getColourTags())
        tags.addColouredItem (itemId++, tag.name, tag.colour);

    menu.addSubMenu ("Clear...", MainMenuModel::makeCommandMenu (commands, { KeyCommands::clearSelectedKeys, KeyCommands::clearKeyboardRow, KeyCommands::clearAllKeys }));
    menu.addSubMenu ("Export...", MainMenuModel::makeCommandMenu (commands, { KeyCommands::exportOriginal, KeyCommands::exportModified }));
    menu.addSubMenu ("Color Tag...", tags);
    menu.addSubMenu ("Show...", MainMenuModel::makeCommandMenu (commands, { KeyCommands::sampleInBrowser }));
    menu.addSubMenu ("Key Settings", MainMenuModel::makeCommandMenu (commands, { KeyCommands::copySettings, KeyCommands::pasteSettings }));
}
