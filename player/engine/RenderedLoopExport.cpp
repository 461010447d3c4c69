/*
 * Renders a private copy of a loop to a WAV file on a worker thread and hands the outcome back to
 * the message thread. LoopExporter owns each export in pending while its Job calls run, which
 * polls until the copy and the host's rate are ready; render then pulls audio from the copy
 * through a rate converter into a WAV writer. The result returns by an asynchronous message to
 * finished, which moves the export to retiring until its copy is idle. Both lists belong to the
 * message thread.
 */
#include "player/engine/RenderedLoopExport.h"

#include "player/engine/VendrilEngine.h"
#include "player/sources/stretch/SampleRateConverter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numExportChannels = 2;

/** Passes every write on to a stream the caller keeps: a WAV writer deletes its stream when it
    is done, and the stream's status must still be read after that. */
class BorrowedOutputStream final : public juce::OutputStream
{
public:
    explicit BorrowedOutputStream (juce::OutputStream& target) : stream (target) {}

    void flush() override { stream.flush(); }
    // A WAV writer seeks back to fill in the header once the length is known, so seeking has to
    // reach the real stream just as writes do.
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return stream.write (data, numBytes); }

private:
    juce::OutputStream& stream;
};

/** Waits until the condition holds, looking at once and then every poll interval; false when the
    time ran out or a stop was requested first. */
bool waitUntil (const std::function<bool()>& condition, int limitMilliseconds, const std::function<bool()>& stopRequested)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limitMilliseconds;

    // The condition is tested before the stop and the deadline, so one that already holds succeeds
    // even with a limit of 0 or a stop pending.
    while (! condition())
    {
        if (stopRequested() || juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::yield();
        juce::Thread::sleep (PlayerLimits::exportPollMilliseconds);
    }

    return true;
}
} // namespace

const char* const RenderedLoopExport::timeoutMessage = "The loop could not be prepared for export in time.";
const char* const RenderedLoopExport::noSampleMessage = "The loop has no sample to export.";
const char* const RenderedLoopExport::cancelledMessage = "The export was cancelled.";
const char* const RenderedLoopExport::noHostRateMessage =
    "The host has not started its audio yet, so the sample rate of the export is not known. Start the host's audio and export again.";

RenderedLoopExport::RenderedLoopExport (LoopEngineServices& engine, VendrilLoop& loop, RenderedExportSetup exportSetup)
    : setup (std::move (exportSetup)), sampleManager (engine.getSampleManager())
{
    tempo.defaultValue.set (setup.tempo);
    copy = new VendrilLoop (engine, setup.memorySize);
    copy->setMasterBpmParameter (tempo.getParameter());

    const auto state = captureStateAsXml (*loop.getControllable());
    restoreStateFromXml (*copy->getControllable(), *state);

    totalLength.rebind (valueOf ("totalLength"));
    loading.rebind (valueOf ("loading"));
    adjusting.rebind (valueOf ("adjusting"));
    rendering.rebind (valueOf ("rendering"));
}

RenderedLoopExport::~RenderedLoopExport() = default;

hrbControllableAPI::ParameterValue& RenderedLoopExport::valueOf (const char* name) const
{
    return *copy->getControllable()->getParameter (name)->getValue();
}

bool RenderedLoopExport::isIdle() const
{
    return ! rendering.get();
}

// A length of 0 counts as unprepared, so the wait does not end before loading has begun, and a
// sample that never yields a length runs into the time limit.
bool RenderedLoopExport::isPrepared() const
{
    return totalLength.get() != 0 && ! loading.get() && ! adjusting.get() && ! rendering.get();
}

int RenderedLoopExport::countFrames (int length, double begin, double end, int resamplingMode, double resamplingRatio, double rate)
{
    // Begin 0.75 and end 0.25 give -0.5, which wraps to 0.5; equal markers give 0, which becomes
    // the whole loop. With a length of 44100, mode 0, ratio 2 and a rate of 48000, that half comes
    // to 44100 * 0.5 * 0.5 * 48000 / 44100 = 12000 frames.
    double fraction = end - begin;
    if (fraction <= 0.0)
        fraction += 1.0;

    const bool changesLength = resamplingMode == 0 || resamplingMode == TimeStretchTypeListener::pitchSpeedMode;
    const double lengthFactor = changesLength ? 1.0 / resamplingRatio : 1.0;

    return static_cast<int> (std::lround (length * fraction * lengthFactor * rate / VendrilEngine::engineSampleRate));
}

ExportResult RenderedLoopExport::run (const std::function<bool()>& stopRequested)
{
    // Without this test a loop with no sample would sit out the whole time limit, since its length
    // stays 0.
    if (copy->getSampleSource().getFileName().isEmpty())
        return { {}, noSampleMessage };

    if (! waitUntil ([this] { return isPrepared() && setup.hostRate() > 0.0; }, setup.prepareMilliseconds, stopRequested))
        return { {}, stopRequested() ? cancelledMessage : (isPrepared() ? noHostRateMessage : timeoutMessage) };

    return render (setup.hostRate(), stopRequested);
}

ExportResult RenderedLoopExport::render (double rate, const std::function<bool()>& stopRequested)
{
    valueOf ("loopingEnabled").setFromBool (false);
    valueOf ("trigger").setFromBool (true);

    auto& resampler = copy->getResampler();
    const int frames = countFrames (totalLength.get(), valueOf ("beginLoopFraction").getAsDouble(), valueOf ("endLoopFraction").getAsDouble(),
                                    resampler.getModeParameter().getValue()->getAsInt(), resampler.getRatioParameter().getValue()->getAsDouble(),
                                    rate);

    const auto url = copy->getSampleSource().getFileName();
    const auto target = renderedLoopTarget (setup.folder, url, setup.tempo);
    const int bits = exportBitsPerSample (sampleManager.openSampleStream (url));

    hrbControllableAudio::SampleRateConverter converter (*copy, VendrilEngine::engineSampleRate, numExportChannels);
    converter.prepareToPlay (PlayerLimits::renderBlockSize, rate);

    auto result = writeThroughTemporaryFile (target, [&] (juce::OutputStream& file) -> juce::String {
        auto stream = std::make_unique<BorrowedOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, numExportChannels, bits, {}, 0));
        if (writer == nullptr)
            return "Could not write " + target.getFullPathName() + ": no WAV writer for " + juce::String (bits) + " bits at "
                   + juce::String (rate) + " Hz";

        // The writer owns the stream from here on.
        juce::ignoreUnused (stream.release());

        // The last block is cut to what is left: if the block size were 512, 1200 frames would go
        // out as 512, 512 and 176.
        for (int written = 0; written < frames; written += PlayerLimits::renderBlockSize)
        {
            if (stopRequested())
                return cancelledMessage;

            if (! writer->writeFromAudioSource (converter, juce::jmin (PlayerLimits::renderBlockSize, frames - written), PlayerLimits::renderBlockSize))
                return "Could not write " + target.getFullPathName() + ": the audio could not be written";
        }

        // On return the writer is destroyed and completes the header through the borrowed stream,
        // which is still open; only then does writeThroughTemporaryFile judge whether every byte
        // arrived.
        return {};
    });

    converter.releaseResources();
    return result;
}

//==================================================================================================

class LoopExporter::Job final : public juce::ThreadPoolJob
{
public:
    Job (LoopExporter& owner, RenderedLoopExport& job, Completion whenDone, std::function<bool()> stopRequested)
        : juce::ThreadPoolJob ("Loop export"), exporter (&owner), work (job), completion (std::move (whenDone)), stop (std::move (stopRequested))
    {
    }

    JobStatus runJob() override
    {
        const auto result = work.run ([this] { return shouldExit() || (stop != nullptr && stop()); });

        // The weak reference is read on the message thread, where the exporter is also destroyed,
        // so it cannot go between the test and the call. If it has gone, the result is dropped and
        // job is not dereferenced.
        juce::MessageManager::callAsync ([owner = exporter, job = &work, result, done = std::move (completion)] {
            if (auto* live = owner.get())
                live->finished (job, result, done);
        });

        return jobHasFinished;
    }

private:
    juce::WeakReference<LoopExporter> exporter;
    RenderedLoopExport& work;
    Completion completion;
    const std::function<bool()> stop;
};

LoopExporter::LoopExporter() = default;

LoopExporter::~LoopExporter()
{
    stopTimer();
    // Waits without limit for the running job, because it works on an export that pending still
    // owns; queued jobs are dropped unrun.
    worker.removeAllJobs (true, -1);
}

void LoopExporter::start (std::unique_ptr<RenderedLoopExport> job, Completion completion, std::function<bool()> stopRequested)
{
    // Stored before the job is queued, as the worker may begin at once. The job refers to the
    // export itself, not to its place in the vector, so growth of pending does not disturb it.
    pending.push_back (std::move (job));
    worker.addJob (new Job (*this, *pending.back(), std::move (completion), std::move (stopRequested)), true);
}

void LoopExporter::finished (RenderedLoopExport* job, const ExportResult& result, const Completion& completion)
{
    const auto done = std::find_if (pending.begin(), pending.end(), [job] (const auto& held) { return held.get() == job; });
    retiring.push_back (std::move (*done));
    pending.erase (done);

    releaseIdleExports();
    // Comes last, when both lists are settled, so a completion may start the next export.
    completion (result);
}

// Releases what is idle and keeps the timer running only while something is left, so an export
// whose preparation outlasts its run is looked at again later.
void LoopExporter::releaseIdleExports()
{
    retiring.erase (std::remove_if (retiring.begin(), retiring.end(), [] (const auto& job) { return job->isIdle(); }), retiring.end());

    if (retiring.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (PlayerLimits::exportPollMilliseconds);
}

void LoopExporter::timerCallback()
{
    releaseIdleExports();
}
