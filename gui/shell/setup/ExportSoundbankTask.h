#pragma once

#include "library/database/ProgressTaskRunner.h"
#include "library/database/VendrilSampleLibrary.h"

#include <memory>

/** Writes every sample of one soundbank, byte for byte as the archive holds it, below a folder:
    <folder>/<title>/<folders of the archive>/<file>. A path whose parts are not all plain names
    (empty, ".", "..", or holding a separator) would leave the folder: that sample is not written
    and is reported. Cancelling stops between samples and between chunks of one sample; the
    files written so far stay. */
class ExportSoundbankTask
{
public:
    /** What an export wrote and what it did not, with the reasons. */
    struct Report
    {
        int exported = 0;
        int total = 0;
        juce::StringArray failures; // "<URL>: <reason>", in the soundbank's order

        /** Empty when every sample was written; else "n of m samples exported" and the failures. */
        juce::String describeShortfall() const;
    };

    ExportSoundbankTask (VendrilSoundbank::Ptr soundbank, const juce::File& folder, VendrilSampleLibrary& library);

    /** The export as a progress task with a bar and a cancel button; onDone gets the report on the
        message thread, after a cancel too. The library must outlive the task. */
    static ProgressTask makeTask (VendrilSoundbank::Ptr soundbank, const juce::File& folder, VendrilSampleLibrary& library,
                                  std::function<void (const Report&)> onDone);

    /** The work: writes the samples in the soundbank's order, progress going from 0 to 1. Any
        thread but the message thread and the audio thread. */
    Report run (ProgressTaskControl& control);

    /** Where the sample with this URL goes below the folder, or a default File when a part of its
        path is not a plain name. */
    static juce::File findTarget (const juce::File& folder, const juce::String& url);

private:
    VendrilSoundbank::Ptr soundbank;
    juce::File folder;
    VendrilSampleLibrary& library;
};
