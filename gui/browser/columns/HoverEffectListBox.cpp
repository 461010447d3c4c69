/*
 * Adds hover and key handling to a column's list box. One mouse listener, attached to the list and
 * its nested row components, shows a clipped row in a tooltip and reports right clicks to the
 * container; a key listener turns the arrows into column changes. The tooltip is a child of the
 * container, not of the list, so it can reach over the columns to the right. It paints through the
 * same model as the list.
 */
#include "gui/browser/columns/HoverEffectListBox.h"

#include "gui/browser/columns/FolderContainer.h"
#include "gui/browser/columns/LibraryItemListBoxModel.h"

HoverEffectTooltip::HoverEffectTooltip (HoverEffectListBox& owner) : list (owner)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void HoverEffectTooltip::showRow (int rowToShow, juce::Rectangle<int> bounds)
{
    row = rowToShow;
    setBounds (bounds);
    setVisible (true);
    toFront (false);
}

void HoverEffectTooltip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    auto& model = list.getItemModel();
    {
        const juce::Graphics::ScopedSaveState state (g);
        // The offset matches the list's one pixel outline, so the text lies exactly over the row
        // below. The two pixels taken off the height are those hover adds.
        g.setOrigin (1, 1);
        model.paintItem (row, g, getWidth(), getHeight() - 2, list.isRowSelected (row), true);
    }
    g.setColour (model.getHeaderColour());
    // The shift pushes the top and left edges out of the component, so only the right and bottom
    // lines show.
    g.drawRect (getLocalBounds().translated (-1, -1));
}

/** Shows the tooltip over a clipped row under the mouse; hides it when the mouse leaves. */
class HoverEffectListBox::MouseHandler final : public juce::MouseListener
{
public:
    explicit MouseHandler (HoverEffectListBox& owner) : list (owner) {}

    void mouseMove (const juce::MouseEvent& event) override { hover (event); }
    void mouseEnter (const juce::MouseEvent& event) override { hover (event); }
    void mouseExit (const juce::MouseEvent&) override { list.getHoverTooltip().setVisible (false); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (! event.mods.isPopupMenu())
            return;

        // By the row's component, not the position: selecting the row on this press may already
        // have narrowed the column.
        auto& model = list.getItemModel();
        // A press outside the rows gives row -1, for which getItem returns null.
        list.getContainer().itemMenuRequested (model.getColumnItem(), model.getItem (list.getRowNumberOfComponent (event.eventComponent)));
    }

private:
    void hover (const juce::MouseEvent& event)
    {
        auto& hoverTooltip = list.getHoverTooltip();
        // A visible tooltip stays as it is until mouseExit hides it. Moving to another row exits
        // the old row's component first, so the tooltip can then show the new one.
        if (! list.isReady() || hoverTooltip.isVisible())
            return;

        const auto position = event.getEventRelativeTo (&list).getPosition();
        const auto row = list.getRowContainingPosition (position.x, position.y);
        auto& model = list.getItemModel();
        const auto rowItem = model.getItem (row);
        if (rowItem == nullptr)
            return;

        auto& columns = list.getContainer();
        const auto width = model.getItemWidth (*rowItem);
        if (width < list.getWidth() || columns.isLastColumn (&list))
            return;

        const auto rowHeight = columns.getRowHeight();
        const auto scroll = list.getViewport()->getViewPositionY();
        // In the container's coordinates: row 12 at height 20, with a header of 24 and scrolled by
        // 100, lies at 240 + 24 - 100 = 164.
        hoverTooltip.showRow (row, { list.getX(), row * rowHeight + columns.getHeaderHeight() - scroll, width, rowHeight + 2 });
    }

    HoverEffectListBox& list;
};

/** Left and right arrows move between the container's columns. */
class HoverEffectListBox::KeyHandler final : public juce::KeyListener
{
public:
    explicit KeyHandler (HoverEffectListBox& owner) : list (owner) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key.isKeyCode (juce::KeyPress::leftKey))
        {
            // An item without a parent has no column to its left; the key is still used up.
            if (list.getItemModel().getColumnItem()->getParentPointer() != nullptr)
            {
                // Clearing the selection reports row -1 to the model, which does not pass it on,
                // so the container hears only of the call below, with no rows selected.
                list.deselectAllRows();
                list.getContainer().focusPreviousColumn (list);
            }
            return true;
        }
        if (key.isKeyCode (juce::KeyPress::rightKey))
        {
            list.getContainer().focusNextColumn (list);
            return true;
        }
        return false;
    }

private:
    HoverEffectListBox& list;
};

HoverEffectListBox::HoverEffectListBox (const juce::String& name, LibraryItemListBoxModel& listModel, FolderContainer& owner)
    : juce::ListBox (name, &listModel), itemModel (listModel), container (owner),
      tooltip (std::make_unique<HoverEffectTooltip> (*this)), mouseHandler (std::make_unique<MouseHandler> (*this)),
      keyHandler (std::make_unique<KeyHandler> (*this))
{
    container.addChildComponent (*tooltip);
    addMouseListener (mouseHandler.get(), true);
    listModel.setListBox (this);
    setColour (juce::ListBox::outlineColourId, listModel.getHeaderColour());
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, listModel.getHeaderColour());
    addKeyListener (keyHandler.get());
}

HoverEffectListBox::~HoverEffectListBox()
{
    // The handlers are freed before the base class is destroyed, so they must be detached first or
    // the list would keep dangling pointers.
    removeKeyListener (keyHandler.get());
    removeMouseListener (mouseHandler.get());
}
