/*
 * Describes the long library operations as tasks and imports files as a chain of callbacks. The
 * makers only fill in a ProgressTask; whoever gets it has to run it. As the work starts after the
 * maker has returned, the library is captured by reference and must outlive the task, while the
 * ids are copied.
 */
#include "gui/shell/setup/SoundbankTasks.h"

namespace SoundbankTasks
{
namespace
{
// Handles the file at index and, from its completion, calls itself with the next index. With three
// files of which the second fails, index 1 shows the error and calls onDone (true), and index 2 is
// never started. An empty list calls onDone (false) at once.
void importFrom (VendrilSampleLibrary& library, DialogService& dialogs, const juce::Array<juce::File>& files, int index,
                 std::function<void (bool)> onDone)
{
    if (index >= files.size())
    {
        onDone (false);
        return;
    }

    // files and onDone are captured by copy, because the caller's own may be gone when the
    // completion arrives.
    library.addSoundbankWithProgress (files[index], [&library, &dialogs, files, index, onDone] (const juce::String& error) {
        if (error.isNotEmpty())
        {
            dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Failed to add Soundbank", error);
            onDone (true);
            return;
        }

        importFrom (library, dialogs, files, index + 1, onDone);
    });
}
} // namespace

ProgressTask makeOptimizeTask (VendrilSampleLibrary& library, std::function<void (const juce::String&)> onComplete)
{
    ProgressTask task;
    task.title = "Optimizing Database...";
    task.message = "Vendril is now analyzing the soundbank content and optimizing the library for best performance. "
                   "This can take a couple of minutes, so please be patient.";
    task.showsProgressBar = false;
    task.work = [&library] (ProgressTaskControl&) { return library.optimize(); };
    task.onComplete = std::move (onComplete);
    return task;
}

ProgressTask makeRemoveTask (VendrilSampleLibrary& library, const juce::Array<juce::int64>& ids,
                             std::function<void (const juce::String&)> onComplete)
{
    ProgressTask task;
    task.title = "Removing Soundbanks...";
    task.message = "Please wait while Vendril is removing the soundbanks from your library and optimizing the database.";
    task.showsProgressBar = false;
    task.work = [&library, ids] (ProgressTaskControl&) { return library.removeSoundbank (ids); };
    task.onComplete = std::move (onComplete);
    return task;
}

juce::String buildRemoveQuestion (const juce::StringArray& titles)
{
    // One title "Drums" gives "the soundbank 'Drums'", three titles give "the 3 selected
    // soundbanks". An empty list would be counted as 0, so callers should ask only when something
    // is selected.
    const auto which = titles.size() == 1 ? "the soundbank '" + titles[0] + "'" : "the " + juce::String (titles.size()) + " selected soundbanks";
    return "Are you sure you want to remove " + which + " from your library?\n\n"
           + "This will permanently delete your tags and rating for the contained samples and can not be undone.\n";
}

void importSoundbanks (VendrilSampleLibrary& library, DialogService& dialogs, const juce::Array<juce::File>& files,
                       std::function<void (bool)> onDone)
{
    importFrom (library, dialogs, files, 0, std::move (onDone));
}
} // namespace SoundbankTasks
