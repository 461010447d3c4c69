#pragma once

#include "gui/keys/export/KeyExportWork.h"

class VendrilSampleLibrary;

/** "Export Original": the samples of keys copied byte for byte, as the library or the file holds
    them, into the export folder. Message thread, except where a function says otherwise. */
class ExportOriginalSampleTask
{
public:
    /** Copies an entry's sample into the folder under the file name its URL ends in. A file of
        that name that the same run wrote before stays: the sample then takes the next free name
        ("Kick2.wav"); a file left by an earlier run is replaced. Any thread but the audio thread;
        the folder and the library must outlive the run. */
    static KeyExportWork::ExportOne makeExport (const juce::File& folder, VendrilSampleLibrary& library);

    /** Starts the export of the keys' samples (in the order given) into the settings' export
        folder as a progress task of the dialog service; returns at once. */
    static void start (VendrilEngine& engine, const juce::Array<int>& keys, VendrilSampleLibrary& library, DialogService& dialogs);
};
