/*
 * Runs the soundbank page: a table over the library and buttons to add, remove and export.
 * initialise has to come first, since it supplies the library, the dialog service and the table's
 * model; until then clicks and drops do nothing. Each action is a chain of callbacks, from a
 * chooser or question to a task and its result. Once under way, the chains hold references to the
 * library and the dialog service, and where the table must be refreshed they reach the page
 * through a pointer that turns null with it.
 */
#include "gui/shell/setup/SoundbanksConfigComponent.h"

#include "gui/look/Palette.h"
#include "gui/shell/setup/ExportSoundbankTask.h"
#include "gui/shell/setup/LicenseAgreementComponent.h"
#include "gui/shell/setup/SoundbankTasks.h"
#include "player/settings/VendrilSettings.h"

namespace
{
// Without the dot, which the file chooser's pattern adds: "*.vendril". hasFileExtension ignores
// case, so "A.VENDRIL" counts as an archive too.
const char* const archiveExtension = "vendril";

bool isArchive (const juce::File& file)
{
    return file.hasFileExtension (archiveExtension);
}
} // namespace

SoundbanksConfigComponent::SoundbanksConfigComponent()
{
    table.setMultipleSelectionEnabled (true);
    addAndMakeVisible (table);

    addButton.setName ("addButton");
    removeButton.setName ("removeButton");
    exportButton.setName ("exportButton");
    for (auto* button : { &addButton, &removeButton, &exportButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }
    removeButton.setEnabled (false);
    exportButton.setEnabled (false);

    setSize (600, 400);
}

SoundbanksConfigComponent::~SoundbanksConfigComponent()
{
    // Detaches the model first, so that the table cannot call a deleted one whatever the order in
    // which the members are destroyed.
    table.setModel (nullptr);
    for (auto* button : { &addButton, &removeButton, &exportButton })
        button->removeListener (this);
}

void SoundbanksConfigComponent::initialise (VendrilSampleLibrary& sampleLibrary, DialogService& dialogService)
{
    // Neither object is owned. Both must outlive the page and also the tasks it has started, which
    // can go on after the page is closed.
    library = &sampleLibrary;
    dialogs = &dialogService;

    auto& header = table.getHeader();
    // The columns share the table's width and stretch within their limits: "RND" stays at 30
    // because its minimum and maximum are equal, and -1 means no maximum. Call initialise only
    // once, as a second call would add the same column ids again.
    header.setStretchToFitActive (true);
    const int columnFlags = juce::TableHeaderComponent::defaultFlags;
    header.addColumn ("Status", SoundbankTableModel::statusColumn, 90, 30, -1, columnFlags);
    header.addColumn ("Name", SoundbankTableModel::nameColumn, 160, 30, -1, columnFlags);
    header.addColumn ("RND", SoundbankTableModel::randomColumn, 30, 30, 30, columnFlags);
    header.addColumn ("Location", SoundbankTableModel::locationColumn, 280, 200, 500, columnFlags);

    model = std::make_unique<SoundbankTableModel> (sampleLibrary, *this, table);
    table.setModel (model.get());
}

// Called by the model when the selection changes and by the refresh after an operation. Removing
// works on one or more rows; exporting needs exactly one, whose archive is present on disk.
void SoundbanksConfigComponent::updateButtons()
{
    const auto selected = table.getSelectedRows();
    removeButton.setEnabled (selected.size() > 0);

    bool exportable = false;
    if (selected.size() == 1 && library != nullptr)
        if (const auto soundbank = library->getSoundbank (selected[0]))
            exportable = soundbank->fileExists();
    exportButton.setEnabled (exportable);
}

void SoundbanksConfigComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelColour);
}

// Horizontal positions are fractions of the width, vertical ones are fixed distances from the
// bottom. At 600 × 400 the table runs from x 8 to 591 and from y 3 to 333, and the buttons, each
// 90 wide, start at 8, 111 and 213 with their top at 370.
void SoundbanksConfigComponent::resized()
{
    const auto w = (double) getWidth();
    const int h = getHeight();
    const auto x = [w] (double fraction) { return juce::roundToInt (fraction * w); };
    table.setBounds (x (0.0138), 3, x (0.9724), h - 70);
    addButton.setBounds (x (0.0138), h - 30, x (0.15), 25);
    removeButton.setBounds (x (0.1845), h - 30, x (0.15), 25);
    exportButton.setBounds (x (0.3546), h - 30, x (0.15), 25);
}

void SoundbanksConfigComponent::buttonClicked (juce::Button* button)
{
    if (library == nullptr)
        return;

    if (button == &addButton)
        chooseSoundbanksToAdd();
    else if (button == &removeButton)
        removeSelectedSoundbanks();
    else if (button == &exportButton)
        exportSelectedSoundbank();
}

std::function<void()> SoundbanksConfigComponent::makeRefresh()
{
    // The safe pointer becomes null when the page is deleted, so this function may be kept and
    // called at any later time on the message thread.
    return [page = juce::Component::SafePointer<SoundbanksConfigComponent> (this)] {
        if (page != nullptr)
        {
            // The row count is read again first, which also drops selected rows that no longer
            // exist; updateButtons then judges the remaining selection.
            page->table.updateContent();
            page->table.repaint();
            page->updateButtons();
        }
    };
}

void SoundbanksConfigComponent::chooseSoundbanksToAdd()
{
    DialogService::FileRequest request;
    request.title = "Add Soundbanks";
    request.folder = VendrilSettings::getInstance()->getSampleFolder();
    request.patterns = "*." + juce::String (archiveExtension);

    // this is used only after the safe pointer has shown that the page still exists. An empty
    // choice ends here, so in addSoundbanks the true matters only when the user declines the
    // terms.
    dialogs->chooseFiles (request, [this, page = juce::Component::SafePointer<SoundbanksConfigComponent> (this)] (const juce::Array<juce::File>& files) {
        if (page != nullptr && ! files.isEmpty())
            addSoundbanks (files, true);
    });
}

// A single file with another extension turns the whole drag down; an empty list is accepted.
bool SoundbanksConfigComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (! isArchive (juce::File (path)))
            return false;
    return true;
}

void SoundbanksConfigComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (library == nullptr)
        return;

    juce::Array<juce::File> archives;
    // Unlike the drag check, this skips files with another extension one by one and keeps the
    // rest.
    for (const auto& path : files)
        if (isArchive (juce::File (path)))
            archives.add (juce::File (path));

    addSoundbanks (archives, false);
}

void SoundbanksConfigComponent::addSoundbanks (const juce::Array<juce::File>& files, bool optimizeWhenNoneAccepted)
{
    // Everything after the terms reaches only the library, the dialog service and, while it
    // exists, the page: the batch goes on when the page's window is closed meanwhile.
    auto& sampleLibrary = *library;
    auto& dialogService = *dialogs;
    const auto refresh = makeRefresh();

    // If the terms are declined, a drop (false) only refreshes the page. The "Add" button (true)
    // goes on with an empty batch, which reports no failure at once, so the library is still
    // optimized.
    reviewSoundbankTerms (dialogService, files, [&sampleLibrary, &dialogService, refresh, optimizeWhenNoneAccepted] (const juce::Array<juce::File>& accepted) {
        if (accepted.isEmpty() && ! optimizeWhenNoneAccepted)
        {
            refresh();
            return;
        }

        SoundbankTasks::importSoundbanks (sampleLibrary, dialogService, accepted, [&sampleLibrary, &dialogService, refresh] (bool failed) {
            // Files imported before a failure stay in the library, so the table is refreshed in
            // either case, but the optimizing follows only a batch without an error.
            refresh();
            if (! failed)
                dialogService.runTask (SoundbankTasks::makeOptimizeTask (sampleLibrary, [refresh] (const juce::String&) { refresh(); }));
        });
    });
}

void SoundbanksConfigComponent::removeSelectedSoundbanks()
{
    const auto selectedRows = table.getSelectedRows();
    juce::Array<juce::int64> ids;
    juce::StringArray titles;
    // Rows are turned into ids before the question is asked: the list can change while it is open,
    // and a row number would then mean another soundbank. Rows whose soundbank is already gone are
    // skipped.
    for (int i = 0; i < selectedRows.size(); ++i)
        if (const auto soundbank = library->getSoundbank (selectedRows[i]))
        {
            ids.add (soundbank->getId());
            titles.add (soundbank->getTitle());
        }

    if (ids.isEmpty())
        return;

    auto& sampleLibrary = *library;
    auto& dialogService = *dialogs;
    const auto refresh = makeRefresh();
    dialogService.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Remove Soundbanks", SoundbankTasks::buildRemoveQuestion (titles), "Ok",
                               "Cancel", [&sampleLibrary, &dialogService, ids, refresh] (bool ok) {
                                   // Runs on "Cancel" as well, so the table catches up with
                                   // changes made while the question was open.
                                   refresh();
                                   if (! ok)
                                       return;

                                   dialogService.runTask (SoundbankTasks::makeRemoveTask (sampleLibrary, ids, [&dialogService, refresh] (const juce::String& error) {
                                       if (error.isNotEmpty())
                                           dialogService.showMessage (juce::MessageBoxIconType::WarningIcon, "Failed to remove Soundbanks", error);
                                       // Refreshes after success and failure alike, and does
                                       // nothing if the page has been closed meanwhile.
                                       refresh();
                                   }));
                               });
}

void SoundbanksConfigComponent::exportSelectedSoundbank()
{
    if (table.getNumSelectedRows() != 1)
        return;

    // Checked again although the button is enabled only for a present archive, because the file or
    // the row may have gone since updateButtons last ran.
    const auto soundbank = library->getSoundbank (table.getSelectedRow());
    if (soundbank == nullptr || ! soundbank->fileExists())
        return;

    DialogService::FileRequest request;
    request.title = "Select target location for exporting soundbank '" + soundbank->getTitle() + "'";
    request.folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    request.choosesFolder = true;

    auto& sampleLibrary = *library;
    auto& dialogService = *dialogs;
    // The soundbank is captured by value, so a different selection made while the chooser is open
    // does not change what is exported.
    dialogService.chooseFile (request, [&sampleLibrary, &dialogService, soundbank] (const juce::File& folder) {
        // A default-constructed file means that no folder was chosen.
        if (folder == juce::File())
            return;

        dialogService.runTask (ExportSoundbankTask::makeTask (soundbank, folder, sampleLibrary, [&dialogService] (const ExportSoundbankTask::Report& report) {
            const auto shortfall = report.describeShortfall();
            // An empty text means there is nothing to report, so a complete export ends without a
            // message.
            if (shortfall.isNotEmpty())
                dialogService.showMessage (juce::MessageBoxIconType::WarningIcon, "Export incomplete", shortfall);
        }));
    });
}
