/*
 * Turns a column's selected rows into the text a drag carries, and takes the column's colours from
 * the palette.
 */
#include "gui/browser/userbanks/UserbankListBoxModel.h"

#include "gui/look/Palette.h"

juce::var UserbankListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::StringArray urls;
    // i counts the selected rows, not the column's: with rows 2 and 5 selected, rows[1] is 5. A
    // row without an item is skipped.
    for (int i = 0; i < rows.size(); ++i)
        if (const auto rowItem = getItem (rows[i]); rowItem != nullptr && rowItem->getItemType() != userbankFolderItem)
            urls.add (rowItem->getUrl());

    return urls.joinIntoString ("|");
}

juce::Colour UserbankListBoxModel::getSelectedRowColour() const { return Palette::panelColour; }
juce::Colour UserbankListBoxModel::getHeaderColour() const { return Palette::panelColour; }
juce::Colour UserbankListBoxModel::getTextColour() const { return Palette::greyTextColour; }
