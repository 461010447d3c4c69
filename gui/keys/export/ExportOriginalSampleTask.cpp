/*
 * Builds the function that copies one entry's sample and hands it, together with the entries of
 * the keys, to KeyExportWork, whose run calls it for each entry that has a URL.
 */
#include "gui/keys/export/ExportOriginalSampleTask.h"

#include "player/settings/VendrilSettings.h"

KeyExportWork::ExportOne ExportOriginalSampleTask::makeExport (const juce::File& folder, VendrilSampleLibrary& library)
{
    return [folder, &library] (const KeyExportWork::Entry& entry, const juce::Array<juce::File>& writtenBefore, const std::function<bool()>&) {
        auto target = folder.getChildFile (exportedSampleFileName (entry.url));
        // The false asks for a bare number: a second Kick.wav of the same run becomes Kick2.wav,
        // not Kick (2).wav.
        if (writtenBefore.contains (target))
            target = folder.getNonexistentChildFile (target.getFileNameWithoutExtension(), target.getFileExtension(), false);
        return copySampleToFile (entry.url, target, library);
    };
}

void ExportOriginalSampleTask::start (VendrilEngine& engine, const juce::Array<int>& keys, VendrilSampleLibrary& library, DialogService& dialogs)
{
    KeyExportWork::start (dialogs, KeyExportWork::entriesOf (engine, keys), makeExport (VendrilSettings::getInstance()->getExportFolder(), library));
}
