#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FolderContainer;
class HoverEffectListBox;
class LibraryItemListBoxModel;

/** Shows a row of a list in full, over the columns to its right, when its text is clipped. It
    lets every click through to the list below. */
class HoverEffectTooltip final : public juce::Component
{
public:
    explicit HoverEffectTooltip (HoverEffectListBox& owner);

    void showRow (int rowToShow, juce::Rectangle<int> bounds);
    int getRow() const noexcept { return row; }

    void paint (juce::Graphics& g) override;

private:
    HoverEffectListBox& list;
    int row = -1;
};

/** A column of a FolderContainer: a list box with a hover tooltip for rows whose text does not
    fit, left and right arrows that move between columns and the container's drags. */
class HoverEffectListBox final : public juce::ListBox
{
public:
    HoverEffectListBox (const juce::String& name, LibraryItemListBoxModel& listModel, FolderContainer& owner);
    ~HoverEffectListBox() override;

    LibraryItemListBoxModel& getItemModel() const noexcept { return itemModel; }
    FolderContainer& getContainer() const noexcept { return container; }
    HoverEffectTooltip& getHoverTooltip() const noexcept { return *tooltip; }

    /** Hover tooltips show only once the container has placed the list. */
    void setReady (bool isReady) noexcept { ready = isReady; }
    bool isReady() const noexcept { return ready; }

private:
    class MouseHandler;
    class KeyHandler;

    LibraryItemListBoxModel& itemModel;
    FolderContainer& container;
    std::unique_ptr<HoverEffectTooltip> tooltip;
    std::unique_ptr<MouseHandler> mouseHandler;
    std::unique_ptr<KeyHandler> keyHandler;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (HoverEffectListBox)
};
