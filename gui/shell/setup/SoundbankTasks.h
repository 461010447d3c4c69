#pragma once

#include "gui/look/dialogs/DialogService.h"
#include "library/database/VendrilSampleLibrary.h"

/** The soundbank page's long operations as progress tasks, and its import of a batch of files.
    Message thread; the tasks' work runs on their own thread. */
namespace SoundbankTasks
{
/** "Optimizing Database...": analyses the library's tables for the query planner; no bar, no
    cancel button. */
ProgressTask makeOptimizeTask (VendrilSampleLibrary& library, std::function<void (const juce::String& error)> onComplete);

/** "Removing Soundbanks...": removes the soundbanks with these ids, all or none; its error text
    goes to onComplete. No bar, no cancel button. */
ProgressTask makeRemoveTask (VendrilSampleLibrary& library, const juce::Array<juce::int64>& ids,
                             std::function<void (const juce::String& error)> onComplete);

/** The removal question for these titles: one names the soundbank, several are counted. */
juce::String buildRemoveQuestion (const juce::StringArray& titles);

/** Imports the files one after the other, each in its own progress window, the next one started
    when the previous one is done. The first error stops the batch: it is shown in "Failed to add
    Soundbank" and the files after it are not imported. onDone gets whether a file failed. The
    library and the dialog service must outlive the batch. */
void importSoundbanks (VendrilSampleLibrary& library, DialogService& dialogs, const juce::Array<juce::File>& files,
                       std::function<void (bool failed)> onDone);
} // namespace SoundbankTasks
