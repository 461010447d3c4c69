/*
 * Turns keys into plain entries, exports them one after another through a given function and tells
 * the user how it went. The entries are read from the engine before the task starts, so the run
 * itself works on copied keys and URLs. Work and completion share one report, which the first
 * fills and the second reads.
 */
#include "gui/keys/export/KeyExportWork.h"

#include "player/engine/VendrilEngine.h"

std::vector<KeyExportWork::Entry> KeyExportWork::entriesOf (VendrilEngine& engine, const juce::Array<int>& keys)
{
    std::vector<Entry> entries;
    // A key without a loop gets no entry at all, while a loop without a sample gets one with an
    // empty URL, which run skips.
    for (const int key : keys)
        if (auto* loop = engine.getLoop (key))
            entries.push_back ({ key, engine.loopHasSample (key) ? loop->getSampleSource().getFileName() : juce::String() });
    return entries;
}

KeyExportWork::Report KeyExportWork::run (const std::vector<Entry>& entries, const ExportOne& exportOne, ProgressTaskControl& control)
{
    Report report;
    const auto shouldStop = [&control] { return control.shouldExit(); };
    const auto n = static_cast<double> (entries.size());

    for (size_t i = 0; i < entries.size() && ! control.shouldExit(); ++i)
    {
        // Skipped entries move the bar too: four entries give 0, 0.25, 0.5 and 0.75. With no
        // entries the loop body is not entered, so nothing divides by zero.
        control.progress = static_cast<double> (i) / n;
        const auto& entry = entries[i];
        if (entry.url.isEmpty())
            continue;

        ++report.numSamples;
        const auto result = exportOne (entry, report.written, shouldStop);
        if (result.succeeded())
        {
            // The next call of exportOne gets this list, which lets it keep clear of files written
            // earlier in the run.
            report.written.add (result.file);
            if (i == 0)
                report.firstFile = result.file;
        }
        else if (! control.shouldExit())
        {
            report.failures.add (exportedSampleFileName (entry.url) + ": " + result.error);
        }
    }

    // A cancelled run leaves the bar where it stopped.
    if (! control.shouldExit())
        control.progress = 1.0;
    return report;
}

juce::String KeyExportWork::describeFailures (const Report& report)
{
    if (report.failures.isEmpty())
        return {};

    auto text = juce::String (report.failures.size()) + " of " + juce::String (report.numSamples) + " samples could not be exported:";
    // Twelve failures give ten lines and then the dots.
    for (int i = 0; i < report.failures.size() && i < maxFailuresShown; ++i)
        text << "\n"
             << report.failures[i];
    if (report.failures.size() > maxFailuresShown)
        text << "\n...";
    return text;
}

void KeyExportWork::start (DialogService& dialogs, std::vector<Entry> entries, ExportOne exportOne)
{
    // The report goes from the task's thread to the completion, which runs after the work.
    auto report = std::make_shared<Report>();

    ProgressTask task;
    task.title = title;
    task.canCancel = true;
    task.work = [entries = std::move (entries), exportOne = std::move (exportOne), report] (ProgressTaskControl& control) {
        *report = run (entries, exportOne, control);
        return juce::String();
    };
    // The dialog service is captured by reference and must outlive the task.
    task.onComplete = [&dialogs, report] (const juce::String&) {
        if (report->firstFile.existsAsFile())
            dialogs.revealFile (report->firstFile);
        if (const auto failures = describeFailures (*report); failures.isNotEmpty())
            dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, incompleteTitle, failures);
    };
    dialogs.runTask (std::move (task));
}
