#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** A colour tag of a key: its menu text and the colour its status bar shows. */
struct ColourTag
{
    const char* name;
    juce::Colour colour;
};

/** The colour tags in menu order: "Green", "Blue", "Purple", "Red" and "None" (the palette's grey
    text); menu item VendrilPlayerGUI::firstColourTagItemId + index picks tag index. */
const std::array<ColourTag, 5>& getColourTags();

/** The "colourCode" text a key stores for the menu item: the tag's colour as hexadecimal ARGB
    text ("ff048c3a"), black ("ff000000", an untagged key's status bar) for "None"; empty for an
    item that is no colour tag. */
juce::String colourCodeForMenuItem (int itemId);

/** Fills the menu with the keys' sub-menus: "Clear..." (clear the selected keys, a row, all keys),
    "Export..." (original and modified samples), "Color Tag..." (one item per tag in its own
    colour), "Show..." (the sample in the browser) and "Key Settings" (copy and paste). The command
    items take their names and enabled states from the command manager's current target. Message
    thread. */
void buildKeyContextMenu (juce::PopupMenu& menu, juce::ApplicationCommandManager& commands);
