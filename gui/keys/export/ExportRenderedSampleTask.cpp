#include "gui/keys/export/ExportRenderedSampleTask.h"

namespace
{
/** One rendered export as the run's thread and the message thread share it. */
struct PendingExport
{
    juce::WaitableEvent done;
    ExportResult result;

    /** Set by the run's thread when it stops waiting; the export then stops as well, or never
        starts. */
    std::atomic<bool> abandoned { false };
};
} // namespace

KeyExportWork::ExportOne ExportRenderedSampleTask::makeExport (VendrilEngine::Ptr engine)
{
    return [engine] (const KeyExportWork::Entry& entry, const juce::Array<juce::File>&, const std::function<bool()>& shouldStop) -> ExportResult {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return { {}, messageThreadError };

        auto pending = std::make_shared<PendingExport>();
        juce::MessageManager::callAsync ([engine, key = entry.key, pending] {
            if (pending->abandoned)
                return;
            engine->exportRenderedLoop (
                *engine->getLoop (key),
                [pending] (const ExportResult& result) {
                    pending->result = result;
                    pending->done.signal();
                },
                [pending] { return pending->abandoned.load(); });
        });

        while (! pending->done.wait (PlayerLimits::exportPollMilliseconds))
        {
            if (shouldStop())
            {
                pending->abandoned = true;
                return { {}, RenderedLoopExport::cancelledMessage };
            }
        }
        return pending->result;
    };
}

void ExportRenderedSampleTask::start (VendrilEngine& engine, const juce::Array<int>& keys, DialogService& dialogs)
{
    KeyExportWork::start (dialogs, KeyExportWork::entriesOf (engine, keys), makeExport (&engine));
}
