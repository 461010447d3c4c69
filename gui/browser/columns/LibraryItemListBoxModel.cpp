/*
 * Turns the children of one library item into painted, selectable rows. The list box asks for the
 * row count and the painting, and both read the item's current children, so changes there need no
 * copying here. A selection goes to the container together with the model and all selected rows.
 * The container in turn supplies the row height, the library and the prelisten state that painting
 * and measuring depend on.
 */
#include "gui/browser/columns/LibraryItemListBoxModel.h"

#include "gui/browser/columns/FolderContainer.h"
#include "gui/browser/columns/HoverEffectListBox.h"
#include "gui/look/Palette.h"

bool isSampleUsable (VendrilLibraryItem& item, VendrilSampleLibrary* library)
{
    auto* sample = dynamic_cast<SoundbankSample*> (&item);
    if (sample == nullptr)
        return false;

    auto soundbank = sample->getSoundbank();
    if (soundbank == nullptr && library != nullptr)
        soundbank = library->getSoundbankById (sample->getSoundbankId());

    // The disk is asked on each call, so a sample row looks for its file whenever it is painted.
    return soundbank != nullptr && soundbank->fileExists();
}

LibraryItemListBoxModel::LibraryItemListBoxModel (FolderContainer& owner, VendrilLibraryItem::Ptr columnItem)
    : container (owner), item (std::move (columnItem))
{
}

int LibraryItemListBoxModel::getNumRows()
{
    return item->getChildren().size();
}

void LibraryItemListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    paintItem (row, g, width, height, isSelected, false);
}

void LibraryItemListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // Clearing the selection passes -1, which gives null: the container is not told and the time
    // stays.
    if (auto rowItem = getItem (lastRowSelected))
    {
        container.itemSelected (rowItem, *this, listBox->getSelectedRows());
        // Written after the hand-over, so itemSelected must not delete this model.
        selectionTime = container.now();
    }
}

// The base ignores the tooltip flag; it is there for overriding models.
void LibraryItemListBoxModel::paintItem (int row, juce::Graphics& g, int width, int height, bool isSelected, bool)
{
    g.setColour (isSelected ? getSelectedRowColour() : juce::Colours::black);
    g.fillRect (0, 0, width, height);

    const auto rowItem = getItem (row);
    if (rowItem == nullptr)
        return;

    // At height 20 and width 200 the icon box is m = 9 wide and o = 13 high, at u = 186 and v =
    // 3.5. The text below gets 185 px from x = 1, so it ends where the icon starts.
    const auto h = (float) height;
    const auto m = 0.45f * h;
    const auto o = 0.65f * h;
    const auto u = (float) width - m - 0.25f * h;
    const auto v = (h - o) * 0.5f;
    const auto kind = rowItem->getItemType();

    auto colour = getTextColour();
    if (kind == soundbankSampleItem && ! isSampleUsable (*rowItem, container.getLibrary()))
        colour = colour.darker (0.4f);

    const auto& name = rowItem->getName();
    // Only the last extension goes: "kick.01.wav" shows as "kick.01". A name without a dot stays
    // whole, as do the names of items that are not leaves.
    const auto text = rowItem->isLeaf() ? name.upToLastOccurrenceOf (".", false, false) : name;
    g.setColour (colour);
    g.setFont (juce::Font (1.07f * h, juce::Font::bold));
    g.drawText (text, 1, -1, juce::roundToInt (0.97f * (float) width - m), height, juce::Justification::topLeft, true);

    if (kind == soundbankSampleItem)
    {
        if (container.isPrelistening (rowItem->getUrl()))
        {
            g.fillRect (u, v + 0.1f * o, m / 3.0f, 0.8f * o);
            g.fillRect (u + 2.0f * m / 3.0f, v + 0.1f * o, m / 3.0f, 0.8f * o);
        }
        else
        {
            juce::Path play;
            play.addTriangle (u, v, u + m, v + o / 2.0f, u, v + o);
            g.fillPath (play);
        }
    }
    else if (kind == userbankItem)
    {
        g.fillRect (u, (h - m) / 2.0f, m, m);
    }
    else if (kind == userbankSampleItem)
    {
        g.fillEllipse (u, (h - m) / 2.0f, m, m);
    }
    else
    {
        // The triangle is drawn smaller than the play icon to leave room for its stroke, 2.5 px
        // wide at height 20.
        const auto s = o / 6.0f;
        const auto um = u + s;
        const auto vm = v + s;
        const auto mm = m - s;
        const auto om = o - o / 3.0f;
        juce::Path outline;
        outline.addTriangle (um, vm, um + mm, vm + om / 2.0f, um, vm + om);
        g.strokePath (outline, juce::PathStrokeType (0.125f * h));
    }
}

VendrilLibraryItem::Ptr LibraryItemListBoxModel::getItem (int row)
{
    auto& children = item->getChildren();
    return juce::isPositiveAndBelow (row, children.size()) ? children[row] : nullptr;
}

juce::Colour LibraryItemListBoxModel::getSelectedRowColour() const
{
    return Palette::highlightBrightColour;
}

juce::Colour LibraryItemListBoxModel::getHeaderColour() const
{
    return Palette::highlightDimColour;
}

juce::Colour LibraryItemListBoxModel::getTextColour() const
{
    return Palette::highlightColour;
}

int LibraryItemListBoxModel::getItemWidth (VendrilLibraryItem& rowItem) const
{
    // The row height is 0 until the container's first layout. At 20, a name 100 px wide needs 100
    // + 32 = 132.
    const auto height = (float) container.getRowHeight();
    const auto text = rowItem.getName().upToFirstOccurrenceOf (".wav", false, false);
    return juce::roundToInt (juce::Font (height * 1.07f).getStringWidthFloat (text) + height * 1.6f);
}
