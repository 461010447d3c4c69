/*
 * Feeds the soundbank table from the library and turns clicks and selection changes into actions.
 * A row is just an index into the library's present list, so the callbacks fetch the soundbank
 * again and accept null. A click in the random column changes the soundbank and refreshes the
 * table; a new selection is passed to the page, which sets its buttons.
 */
#include "gui/shell/setup/SoundbankTableModel.h"

#include "gui/look/Palette.h"
#include "gui/shell/setup/SoundbanksConfigComponent.h"

SoundbankTableModel::SoundbankTableModel (VendrilSampleLibrary& sampleLibrary, SoundbanksConfigComponent& owner, juce::TableListBox& listBox)
    : library (sampleLibrary),
      page (owner),
      table (listBox)
{
}

juce::String SoundbankTableModel::getCellText (const VendrilSoundbank& soundbank, int columnId)
{
    switch (columnId)
    {
        // The file is looked up at each call, so an archive moved or restored shows its new state
        // at the next paint.
        case statusColumn: return soundbank.fileExists() ? "installed" : "missing";
        case nameColumn: return soundbank.getTitle();
        case randomColumn: return soundbank.isRandomEnabled() ? "x" : " ";
        case locationColumn: return soundbank.getFullPathName();
        default: return {};
    }
}

int SoundbankTableModel::getNumRows()
{
    return library.getNumSoundbanks();
}

void SoundbankTableModel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    g.setColour (selected ? Palette::highlightDimColour : Palette::panelColour);
    g.fillRect (g.getClipBounds());
    g.setColour (Palette::backgroundColour);
    g.drawLine (0.0f, (float) height, (float) width, (float) height);
}

void SoundbankTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // Null when the list has become shorter since the table last asked for its number of rows.
    const auto soundbank = library.getSoundbank (row);
    if (soundbank == nullptr)
        return;

    const auto text = getCellText (*soundbank, columnId);
    const bool missing = columnId == statusColumn && ! soundbank->fileExists();
    // A selected row is filled with the dim highlight colour, so "missing" is drawn in white
    // there.
    g.setColour (missing && ! selected ? Palette::highlightColour : juce::Colours::white);
    g.drawText (text, 2, 4, width, height, juce::Justification::topLeft, true);
}

// The table hands over its old cell component, which must be either returned or deleted. A toggle
// is reused; cells of other columns get no component and are only painted.
juce::Component* SoundbankTableModel::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != randomColumn)
    {
        delete existing;
        return nullptr;
    }

    auto* toggle = dynamic_cast<juce::ToggleButton*> (existing);
    if (toggle == nullptr)
    {
        delete existing;
        toggle = new juce::ToggleButton();
        // The table takes the clicks: they select the row and flip the flag in cellClicked.
        toggle->setInterceptsMouseClicks (false, false);
    }

    const auto soundbank = library.getSoundbank (row);
    // Sent without notification, as this only mirrors the stored flag. A row without a soundbank
    // is shown unticked.
    toggle->setToggleState (soundbank != nullptr && soundbank->isRandomEnabled(), juce::dontSendNotification);
    return toggle;
}

void SoundbankTableModel::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (columnId != randomColumn)
        return;

    if (const auto soundbank = library.getSoundbank (row))
    {
        soundbank->setRandomEnabled (! soundbank->isRandomEnabled());
        // updateContent makes the table call refreshComponentForCell again, which brings the
        // toggle to the new flag.
        table.updateContent();
        table.repaint();
    }
}

void SoundbankTableModel::selectedRowsChanged (int)
{
    page.updateButtons();
}
