#pragma once

#include "gui/keys/export/KeyExportWork.h"

#include "player/engine/VendrilEngine.h"

/** "Export Modified": the loops of keys rendered with their loop range and every parameter into
    WAV files of the export folder ("<name>-mod@<tempo>bpm.wav", never replacing a file).
    Message thread, except where a function says otherwise. */
class ExportRenderedSampleTask
{
public:
    /** Renders an entry's loop through the engine's export (VendrilEngine::exportRenderedLoop),
        which runs on the message thread and the engine's export worker; the run's thread waits for
        it. When the run is asked to stop, the wait ends at once and the export ends by itself soon
        after. Call it on a thread other than the message thread (on the message thread it fails
        every entry rather than wait for itself). */
    static KeyExportWork::ExportOne makeExport (VendrilEngine::Ptr engine);

    /** Starts the export of the keys' loops (in the order given) as a progress task of the dialog
        service; returns at once. */
    static void start (VendrilEngine& engine, const juce::Array<int>& keys, DialogService& dialogs);

    /** The error of an entry exported on the message thread. */
    static constexpr const char* messageThreadError = "Rendering needs a thread of its own";
};
