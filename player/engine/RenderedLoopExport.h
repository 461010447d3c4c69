#pragma once

#include "framework/handle/ParameterHandles.h"
#include "player/engine/LoopExport.h"
#include "player/loop/VendrilLoop.h"
#include "player/settings/PlayerLimits.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/** What a rendered export takes from its engine when it starts. */
struct RenderedExportSetup
{
    /** Where the file goes (it must exist to be written). */
    juce::File folder;

    /** The tempo the loop is rendered at: the engine's output tempo. */
    double tempo = 120.0;

    /** The rate of the file: the host's rate, as last given to the engine's output converter,
        or 0 while the host has not prepared the processor. Asked while the export waits and once
        when it renders, on the export's thread. */
    std::function<double()> hostRate = [] { return 44100.0; };

    /** The memory of the loop's copy: what the master's time-stretch engine reads ahead. */
    int memorySize = 0;

    /** How long the copy may take to be prepared before the export gives up. */
    int prepareMilliseconds = PlayerLimits::exportPrepareMilliseconds;
};

/** One rendered export of a loop: a private copy of the loop (not one of the engine's slots) with
    the loop's saved state, bound to a tempo parameter of its own at the output tempo, prepared by
    the engine's sample manager like any loop and then rendered once from its begin to its end
    marker, without looping, through a rate converter of its own to a stereo WAV file at the
    host's rate. The file is named after the sample and the tempo (renderedLoopTarget), has the bit
    depth of the soundbank sample (exportBitsPerSample) and is written through a temporary file.

    The rate is the host's when the export renders, not when it was asked for: an export asked
    for before the host has prepared the processor (so before any rate is known) waits for it, as
    it waits for the copy, and is then written at the rate the host prepared; it never guesses the
    engine's own 44,100 Hz.

    The copy takes its tempo before its state, so it is prepared at the output tempo from the
    start and never writes the engine's tempo (a loop that loads a sample with a tempo sets its
    master tempo when that is still unknown). The loop it copies is only read.

    Threads: built and destroyed on the message thread, where the copy's timers and asynchronous
    listeners live and keep running while run blocks another thread. Destroy it only while isIdle
    holds or after the sample manager's preparation thread has stopped: a preparation under way
    calls the copy back. */
class RenderedLoopExport
{
public:
    static const char* const timeoutMessage;
    static const char* const noSampleMessage;
    static const char* const cancelledMessage;
    static const char* const noHostRateMessage;

    /** Builds the copy over the engine's services and starts its preparation. Message thread. */
    RenderedLoopExport (LoopEngineServices& engine, VendrilLoop& loop, RenderedExportSetup setup);
    ~RenderedLoopExport();

    /** Waits, looking every PlayerLimits::exportPollMilliseconds, until the copy is prepared (it
        has a length and neither "loading", "adjusting" nor "rendering" is set) and the host's
        rate is known, at most the setup's prepareMilliseconds (then timeoutMessage, or
        noHostRateMessage when only the rate was missing; nothing written), then renders and
        writes the file at that rate. stopRequested is asked between waits and blocks; true ends the export
        with cancelledMessage. Blocks its thread, which must be neither the message thread nor
        the audio thread; called once. */
    ExportResult run (const std::function<bool()>& stopRequested);

    /** The copy has no preparation under way ("rendering" is down). Message thread. */
    bool isIdle() const;

    /** The frames an export writes: the copy's length in the engine's samples times the loop
        range's share of it (end − begin, plus 1 for a range that wraps past the end), divided by
        the resampling ratio in the modes that change the length (0 and 3), scaled to the rate. */
    static int countFrames (int totalLength, double begin, double end, int resamplingMode, double resamplingRatio, double rate);

private:
    bool isPrepared() const;
    ExportResult render (double rate, const std::function<bool()>& stopRequested);

    hrbControllableAPI::ParameterValue& valueOf (const char* name) const;

    const RenderedExportSetup setup;
    VendrilSampleManager& sampleManager;
    hrbControllableHandle::FloatParamDefHandle tempo { "masterBpm" };
    VendrilLoop::Ptr copy;
    hrbControllableLib::IntShortcutValue totalLength;
    hrbControllableLib::BoolShortcutValue loading, adjusting, rendering;
};

/** Runs rendered exports one after another on a worker thread of its own and reports each on the
    message thread: a completion gets the file written or the error. The exports' copies are
    released on the message thread once idle.

    Threads: start, the completions and destruction on the message thread. Destruction stops the
    worker (an export under way ends as cancelled, its completion is not called) and releases
    every copy, so the sample manager's preparation thread must have stopped first or the copies
    be idle. */
class LoopExporter final : private juce::Timer
{
public:
    using Completion = std::function<void (const ExportResult&)>;

    LoopExporter();
    ~LoopExporter() override;

    /** Queues the export; the completion is called once it has ended. stopRequested (may be null,
        called on the worker) ends the export as cancelled when it returns true, as the exporter's
        own destruction does. */
    void start (std::unique_ptr<RenderedLoopExport> job, Completion completion, std::function<bool()> stopRequested);

private:
    class Job;

    void finished (RenderedLoopExport* job, const ExportResult& result, const Completion& completion);
    void releaseIdleExports();
    void timerCallback() override;

    // Message thread only: exports queued or running on the worker, and exports that have ended
    // and wait for their copy to become idle (looked at every PlayerLimits::exportPollMilliseconds).
    std::vector<std::unique_ptr<RenderedLoopExport>> pending, retiring;
    juce::ThreadPool worker { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LoopExporter)
};
