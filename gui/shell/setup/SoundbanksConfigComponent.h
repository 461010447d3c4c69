#pragma once

#include "gui/look/dialogs/DialogService.h"
#include "gui/shell/setup/SoundbankTableModel.h"

#include <memory>

/** The page on which the user manages the installed soundbanks: a table of every soundbank with
    its state, title, random-replacement flag and archive, and buttons to add archives (also by
    dropping ".vendril" files on the page), to remove soundbanks and to export one soundbank's
    samples. Every question, chooser and long operation goes through the dialog service; the
    table is updated when an operation is over. 600 × 400. Message thread. */
class SoundbanksConfigComponent final : public juce::Component, public juce::FileDragAndDropTarget, private juce::Button::Listener
{
public:
    SoundbanksConfigComponent();
    ~SoundbanksConfigComponent() override;

    /** Makes the page usable: the table's columns and model over the library. Both must outlive
        every operation the page starts (they belong to the player instance and its GUI holder). */
    void initialise (VendrilSampleLibrary& library, DialogService& dialogs);

    /** Remove is enabled while a row is selected, Export WAV while exactly one row of a present
        soundbank is. */
    void updateButtons();

    /** True when every file is a ".vendril" archive (in any letter case); an empty list too. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Adds the dropped ".vendril" archives after the terms were accepted; others are ignored. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TableListBox& getTable() noexcept { return table; }

private:
    void buttonClicked (juce::Button* button) override;

    void chooseSoundbanksToAdd();
    void addSoundbanks (const juce::Array<juce::File>& files, bool optimizeWhenNoneAccepted);
    void removeSelectedSoundbanks();
    void exportSelectedSoundbank();

    /** Updates the table after an operation, when the page still exists. */
    std::function<void()> makeRefresh();

    VendrilSampleLibrary* library = nullptr;
    DialogService* dialogs = nullptr;
    juce::TableListBox table { "table" };
    juce::TextButton addButton { "Add" }, removeButton { "Remove" }, exportButton { "Export WAV" };
    std::unique_ptr<SoundbankTableModel> model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundbanksConfigComponent)
};
