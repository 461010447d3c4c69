/*
 * Exports a soundbank by turning each sample's URL into a file below the target folder and copying
 * the samples one at a time. A failure does not end the run: each sample either raises the
 * exported count or adds one line to the failures. makeTask wraps this as a progress task whose
 * work and completion callbacks share one report, which carries the outcome from run to onDone.
 */
#include "gui/shell/setup/ExportSoundbankTask.h"

#include "player/engine/LoopExport.h"

namespace
{
const char* const urlScheme = "vendril:";

bool isPlainName (const juce::String& part)
{
    return part.isNotEmpty() && part != "." && part != ".." && ! part.containsAnyOf ("/\\");
}
} // namespace

juce::String ExportSoundbankTask::Report::describeShortfall() const
{
    // An empty soundbank, 0 of 0 with no failures, counts as complete too.
    if (exported == total && failures.isEmpty())
        return {};

    return juce::String (exported) + " of " + juce::String (total) + " samples exported\n\n" + failures.joinIntoString ("\n");
}

ExportSoundbankTask::ExportSoundbankTask (VendrilSoundbank::Ptr bank, const juce::File& target, VendrilSampleLibrary& sampleLibrary)
    : soundbank (std::move (bank)),
      folder (target),
      library (sampleLibrary)
{
}

// Checks and appends one part per turn: "vendril:Kit/Drums/kick.wav" becomes Kit, then Drums, then
// kick.wav below the folder. "vendril:Kit/" is refused, because the part after the last slash is
// empty.
juce::File ExportSoundbankTask::findTarget (const juce::File& below, const juce::String& url)
{
    if (! url.startsWith (urlScheme))
        return {};

    // Split by hand: a tokeniser would drop the empty parts of "a//b" that an absolute entry
    // name leaves.
    auto target = below;
    auto rest = url.substring ((int) std::strlen (urlScheme));
    for (;;)
    {
        const auto part = rest.upToFirstOccurrenceOf ("/", false, false);
        if (! isPlainName (part))
            return {};

        target = target.getChildFile (part);
        if (! rest.containsChar ('/'))
            return target;
        rest = rest.fromFirstOccurrenceOf ("/", false, false);
    }
}

ExportSoundbankTask::Report ExportSoundbankTask::run (ProgressTaskControl& control)
{
    const auto samples = soundbank->collectSamples();
    Report report;
    report.total = samples.size();
    const auto stop = [&control] { return control.shouldExit(); };

    for (int i = 0; i < samples.size(); ++i)
    {
        const auto url = samples[i]->getUrl();
        if (stop())
        {
            // The loop goes on after a cancel without copying, so that each remaining sample is
            // still listed in the report.
            report.failures.add (url + ": " + copyStoppedText);
            continue;
        }

        // Counts the samples already dealt with: four samples give 0, 0.25, 0.5 and 0.75, and the
        // 1.0 follows after the loop.
        control.progress = (double) i / (double) samples.size();
        const auto target = findTarget (folder, url);
        if (target == juce::File())
        {
            report.failures.add (url + ": the path leaves the target folder");
            continue;
        }

        const auto created = target.getParentDirectory().createDirectory();
        // A folder that cannot be created is turned into an ExportResult, so both kinds of failure
        // are reported by the same branch below.
        const auto result = created.wasOk() ? copySampleToFile (url, target, library, stop) : ExportResult { {}, created.getErrorMessage() };
        if (result.succeeded())
            ++report.exported;
        else
            report.failures.add (url + ": " + result.error);
    }

    control.progress = 1.0;
    return report;
}

ProgressTask ExportSoundbankTask::makeTask (VendrilSoundbank::Ptr soundbank, const juce::File& folder, VendrilSampleLibrary& library,
                                            std::function<void (const Report&)> onDone)
{
    // The report outlives the work: a cancelled task completes with the cancel text only.
    auto report = std::make_shared<Report>();
    // The soundbank is copied into the task, not moved, because the title below still reads it.
    auto task = std::make_shared<ExportSoundbankTask> (soundbank, folder, library);

    ProgressTask progressTask;
    progressTask.title = "Exporting Soundbank\n'" + soundbank->getTitle() + "'";
    progressTask.canCancel = true;
    progressTask.work = [task, report] (ProgressTaskControl& control) {
        *report = task->run (control);
        return juce::String();
    };
    progressTask.onComplete = [report, onDone = std::move (onDone)] (const juce::String&) { onDone (*report); };
    return progressTask;
}
