#pragma once

#include "library/database/VendrilSampleLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SoundbanksConfigComponent;

/** The rows of the soundbank page's table: one per soundbank of the library, read from the
    library's current list at each paint, so that a list replaced by an import or a removal on
    another thread is never read half-changed. Message thread. */
class SoundbankTableModel final : public juce::TableListBoxModel
{
public:
    enum ColumnIds
    {
        statusColumn = 1,
        nameColumn = 2,
        randomColumn = 3,
        locationColumn = 4
    };

    SoundbankTableModel (VendrilSampleLibrary& library, SoundbanksConfigComponent& page, juce::TableListBox& table);

    /** The text of a cell: the state ("missing" or "installed"), the title, "x" when random
        replacement is on (else a blank), the archive's full path. */
    static juce::String getCellText (const VendrilSoundbank& soundbank, int columnId);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    VendrilSampleLibrary& library;
    SoundbanksConfigComponent& page;
    juce::TableListBox& table;
};
