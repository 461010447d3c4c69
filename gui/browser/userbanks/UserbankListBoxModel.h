#pragma once

#include "gui/browser/columns/LibraryItemListBoxModel.h"

/** The rows of one column of the userbank browser, in its colours. Dragged rows describe their
    userbanks and user samples by URL; folders are left out. Message thread. */
class UserbankListBoxModel final : public LibraryItemListBoxModel
{
public:
    using LibraryItemListBoxModel::LibraryItemListBoxModel;

    /** The URLs of the selected userbanks and user samples in row order, joined by "|"; empty
        (no drag) when only folders are selected. */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    juce::Colour getSelectedRowColour() const override;
    juce::Colour getHeaderColour() const override;
    juce::Colour getTextColour() const override;
};
