/*
 * Keeps a row of list columns in step with a path through the library tree. Items, models, labels
 * and lists are parallel arrays: one index means the same column in all four, so they grow and
 * shrink together. Showing an item closes the columns that do not lead to it, appends one if
 * needed, selects a row, then renews titles and layout. A selection comes back through the model
 * to the subclass, which decides what opens next. The last bounds outlive their columns and give
 * later ones a place to slide from.
 */
#include "gui/browser/columns/FolderContainer.h"

namespace
{
constexpr int slideMilliseconds = 150;
}

FolderContainer::FolderContainer()
{
    // JUCE skips painting whatever lies behind an opaque component, so paint must fill the whole
    // area.
    setOpaque (true);
}

FolderContainer::~FolderContainer()
{
    removeColumnsAfter (-1);
}

int FolderContainer::rowHeightForWidth (int width) noexcept
{
    // 350 px gives 10, and from 700 px on the cap of 20 holds.
    return juce::jmin (width / 35, 20);
}

void FolderContainer::connectContainer (VendrilSampleLibrary& sampleLibrary)
{
    library = &sampleLibrary;
}

void FolderContainer::showItem (VendrilLibraryItem::Ptr item, VendrilLibraryItem::Ptr toSelect)
{
    if (item == nullptr)
        return;

    // The walk starts at the item itself and stops at the first shown one. With columns A, B, C,
    // showing B finds 1 and closes only C; showing another child of A finds 0, closes B and C and
    // appends the child. If nothing matches, -1 closes all columns.
    auto shown = -1;
    for (auto* ancestor = item.get(); ancestor != nullptr && shown < 0; ancestor = ancestor->getParentPointer())
        shown = items.indexOf (ancestor);

    removeColumnsAfter (shown);
    if (! items.contains (item.get()))
        appendColumn (item);

    // A column shown already may list new children: the library rebuilds its tree in place.
    lists.getLast()->updateContent();
    // Behind its neighbours, a new column slides out from under them. The label goes further back
    // still, so the list covers the one pixel by which they overlap.
    lists.getLast()->toBack();
    labels.getLast()->toBack();

    if (toSelect != nullptr)
    {
        // The item itself is found without reading the rows of listed samples; an item of an
        // earlier tree is found by its URL.
        auto& children = item->getChildren();
        auto row = children.indexOf (toSelect.get());
        if (row < 0)
        {
            const auto url = toSelect->getUrl();
            for (int i = 0; i < children.size() && row < 0; ++i)
                if (children[i]->getUrl() == url)
                    row = i;
        }

        if (row >= 0)
            lists.getLast()->selectRow (row);
    }

    updateHeaderTexts();
    layoutColumns (false);
}

void FolderContainer::openPath (VendrilLibraryItem::Ptr item, VendrilLibraryItem::Ptr toSelect)
{
    if (item == nullptr)
        return;

    VendrilLibraryItem::Array path;
    // Inserting at the front puts the root first: for root/a/b the calls are (root, a), (a, b) and
    // at last (b, toSelect).
    for (auto* ancestor = item->getParentPointer(); ancestor != nullptr; ancestor = ancestor->getParentPointer())
        path.insert (0, ancestor);

    path.add (item);
    for (int i = 0; i + 1 < path.size(); ++i)
        showItem (path[i], path[i + 1]);

    showItem (item, toSelect);
}

void FolderContainer::removeColumnsAfter (int index)
{
    for (int i = lists.size() - 1; i > index; --i)
    {
        // A running slide must not go on moving a component that is about to be deleted; false
        // leaves it where it is.
        animator.cancelAnimation (lists[i], false);
        animator.cancelAnimation (labels[i], false);
        removeChildComponent (lists[i]);
        removeChildComponent (labels[i]);
        items.remove (i);
        // The list goes before the model it refers to.
        lists.remove (i);
        models.remove (i);
        labels.remove (i);
    }
}

void FolderContainer::appendColumn (VendrilLibraryItem::Ptr item)
{
    auto* model = models.add (createListModel (item));
    auto* list = lists.add (std::make_unique<HoverEffectListBox> ("folder", *model, *this));
    list->setOutlineThickness (1);
    list->setMultipleSelectionEnabled (item->containsSamples());

    auto* label = labels.add (std::make_unique<juce::Label> ("label", juce::String()));
    label->setColour (juce::Label::backgroundColourId, model->getHeaderColour());
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    label->setText ("Column", juce::dontSendNotification);
    items.add (item);

    // A column index used before starts where its list was last placed, or under its left
    // neighbour when the two did not touch, so that it slides out from there.
    const auto count = items.size();
    if (lastBounds.size() < count)
    {
        // The empty rectangle has x 0, which setColumnBounds takes as having no place to slide
        // from, so the first showing of an index is placed directly.
        lastBounds.add ({});
    }
    else
    {
        auto start = lastBounds[count - 1];
        if (count > 1)
        {
            const auto left = lastBounds[count - 2];
            // Neighbours are laid out with a gap of one pixel, such as a right edge of 699 and a
            // start of 700, so a difference of 1 still counts as touching.
            if (left.getX() > 0 && std::abs (start.getX() - left.getRight()) > 1)
                start = left;
        }
        list->setBounds (start);
        label->setBounds (start.getX(), 0, start.getWidth(), headerHeight + 1);
    }

    addAndMakeVisible (list);
    addAndMakeVisible (label);
}

void FolderContainer::updateHeaderTexts()
{
    const auto titles = library != nullptr ? library->getColumnTitles() : juce::StringArray();
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto text = items[i]->containsSamples() ? juce::String ("Samples") : i < titles.size() ? titles[i]
                                                                                                     : juce::String ("Folders");
        labels[i]->setText (text, juce::dontSendNotification);
    }
}

void FolderContainer::layoutColumns (bool immediate)
{
    const auto n = lists.size();
    if (n == 0)
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    // The order matters: the header height is derived from the row height, and the widest row
    // below is measured with the new row height.
    rowHeight = getRowHeightFor (juce::roundToInt (height * 0.96), width);
    headerHeight = getHeaderHeightFor (height, width, rowHeight);

    if (n == 1)
    {
        setColumnBounds (0, 0, width - 1, immediate);
    }
    else
    {
        // With width 1200, row height 20 and four columns, the first takes 200 and the last 500.
        // The one collapsed column takes 46, which leaves 454 for the third, starting at 246. Each
        // but the last is drawn one pixel narrower as a gap.
        const auto first = n > 3 ? width / 6 : rowHeight / 3 + getWidestRowOfFirstColumn();
        setColumnBounds (0, 0, first - 1, immediate);

        auto rest = width - first;
        const auto last = n > 2 ? juce::jmin (rest, juce::roundToInt (width / 2.4)) : rest;
        setColumnBounds (n - 1, width - last, last, immediate);
        rest -= last;

        if (n > 2)
        {
            const auto collapsed = juce::roundToInt (rowHeight * 2.3);
            const auto penultimate = rest - collapsed * (n - 3);
            setColumnBounds (n - 2, first + collapsed * (n - 3), penultimate - 1, immediate);
            for (int j = 1; j <= n - 3; ++j)
                setColumnBounds (j, first + collapsed * (j - 1), collapsed - 1, immediate);
        }
    }

    for (int i = 0; i < n; ++i)
    {
        // setColumnBounds moves a label only when it slides. Here the label takes its list's
        // present place, which for a sliding list is still the start.
        labels[i]->setBounds (lists[i]->getX(), 0, lists[i]->getWidth(), headerHeight + 1);
        labels[i]->setFont (juce::Font ((float) headerHeight));
    }
}

void FolderContainer::setColumnBounds (int index, int x, int width, bool immediate)
{
    auto* list = lists[index];
    const juce::Rectangle<int> target (x, headerHeight, width, getHeight() - headerHeight);
    const auto remembered = index < lastBounds.size();

    // Column 0 sits at x 0, so this test also keeps it from sliding.
    if (! remembered || lastBounds[index].getX() < 1 || busy || immediate)
    {
        list->setBounds (target);
    }
    else
    {
        // The speeds 1.0 and 0.0 let the slide start fast and slow to a stop.
        animator.animateComponent (list, target, 1.0f, slideMilliseconds, false, 1.0, 0.0);
        animator.animateComponent (labels[index], { x, 0, width, headerHeight + 1 }, 1.0f, slideMilliseconds, false, 1.0, 0.0);
    }

    // The target is stored, not the position in mid-slide.
    if (remembered)
        lastBounds.set (index, target);
    else
        lastBounds.add (target);

    list->setRowHeight (rowHeight);
    // A new row height can move the selected row out of view.
    if (list->getNumSelectedRows() > 0)
        list->scrollToEnsureRowIsOnscreen (list->getSelectedRow (0));

    list->setReady (true);
}

int FolderContainer::getWidestRowOfFirstColumn() const
{
    // Needs at least one column; a root without children gives 0.
    auto& model = *models.getFirst();
    auto widest = 0;
    for (auto* child : items.getFirst()->getChildren())
        widest = juce::jmax (widest, model.getItemWidth (*child));

    return widest;
}

bool FolderContainer::isLastColumn (const HoverEffectListBox* list) const noexcept
{
    return list == lists.getLast();
}

void FolderContainer::focusPreviousColumn (HoverEffectListBox& list)
{
    const auto index = lists.indexOf (&list);
    if (index < 1)
        return;

    // Passes the column's own item as the selected one, so that the subclass can make this column
    // the last again.
    itemSelected (items[index], *models[index], list.getSelectedRows());
    lists[index - 1]->grabKeyboardFocus();
    lists[index - 1]->repaint();
}

void FolderContainer::focusNextColumn (HoverEffectListBox& list)
{
    const auto index = lists.indexOf (&list);
    if (index < 0 || isLastColumn (&list))
        return;

    auto* next = lists[index + 1];
    next->grabKeyboardFocus();
    next->selectRow (0);
    next->repaint();
}

void FolderContainer::selectNextInLastColumn()
{
    moveSelectionInLastColumn (1);
}

void FolderContainer::selectPreviousInLastColumn()
{
    moveSelectionInLastColumn (-1);
}

void FolderContainer::moveSelectionInLastColumn (int step)
{
    auto* list = getLastList();
    if (list == nullptr)
        return;

    const auto rows = list->getItemModel().getNumRows();
    if (rows == 0)
        return;

    // With no selection (row -1) "next" lands on row 0 and "previous" on row n - 2.
    const auto selected = list->getSelectedRow (0);
    // Adding rows keeps the sum from going negative: with 5 rows and row 0 selected, a step of -1
    // gives 4 % 5, the last row.
    list->selectRow ((selected + rows + step) % rows);
}

void FolderContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void FolderContainer::resized()
{
    // Follows a resize at once, without a slide.
    layoutColumns (true);
}

void FolderContainer::itemMenuRequested (VendrilLibraryItem::Ptr, VendrilLibraryItem::Ptr)
{
}
