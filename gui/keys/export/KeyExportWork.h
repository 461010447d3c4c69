#pragma once

#include "gui/look/dialogs/DialogService.h"
#include "player/engine/LoopExport.h"

#include <functional>
#include <memory>
#include <vector>

class VendrilEngine;

/** One export of the samples of keys, as plain work that runs on any thread but the audio thread
    and reports what it did; the export of one sample is given to it. Started as a progress task of
    the dialog service, it runs on the task's thread behind "Exporting Loops" and tells the user
    afterwards, on the message thread. */
class KeyExportWork
{
public:
    /** A key to export: its slot and its sample URL, empty for an empty key. */
    struct Entry
    {
        int key = 0;
        juce::String url;
    };

    /** What a run did. */
    struct Report
    {
        /** The file written for the first entry; none when that key is empty or failed. */
        juce::File firstFile;

        /** Every file written, in order. */
        juce::Array<juce::File> written;

        /** One line per sample that failed: the sample's file name, ": " and the reason. */
        juce::StringArray failures;

        /** The samples asked for: the entries of keys that hold one. */
        int numSamples = 0;
    };

    /** Exports one entry (never an empty one); gets the files the run wrote before it and the
        question whether the run should stop. Called on the run's thread. */
    using ExportOne = std::function<ExportResult (const Entry& entry, const juce::Array<juce::File>& writtenBefore,
                                                  const std::function<bool()>& shouldStop)>;

    /** The title of the progress window and the message shown when samples failed. */
    static constexpr const char* title = "Exporting Loops";
    static constexpr const char* incompleteTitle = "Export incomplete";

    /** Failure lines the message shows at most. */
    static constexpr int maxFailuresShown = 10;

    /** The entries of the keys, in order, as the engine's loops hold them now. Message thread. */
    static std::vector<Entry> entriesOf (VendrilEngine& engine, const juce::Array<int>& keys);

    /** Walks the entries in order until the control asks to stop: the progress is i / n before
        entry i and 1 after the last; an empty key is skipped; every other entry is exported, and
        what it wrote or why it failed goes into the report. An export that fails once the control
        asks to stop was cancelled, which is no failure. */
    static Report run (const std::vector<Entry>& entries, const ExportOne& exportOne, ProgressTaskControl& control);

    /** "n of m samples could not be exported:" and the first maxFailuresShown failure lines, one
        a line ("..." when there are more); empty when nothing failed. */
    static juce::String describeFailures (const Report& report);

    /** Runs the entries as a progress task with a bar and a cancel button through the dialog
        service and returns at once. Afterwards, on the message thread, the first file is revealed
        when it exists and failures are shown as incompleteTitle. Message thread. */
    static void start (DialogService& dialogs, std::vector<Entry> entries, ExportOne exportOne);
};
