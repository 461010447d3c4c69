#pragma once

#include "library/samples/SamplePreparationJob.h"
#include "player/prerender/VendrilLoopPreRenderChain.h"

/** Renders a loop's source sample through its pre-render chain on the preparation thread: finds
    an earlier rendering of the same settings in the pool or the render cache, returns the source
    sample itself when the settings change nothing, and otherwise runs the chain from start to end
    into new buffers of round (length × stretch) samples (blocks of PlayerLimits::renderBlockSize at
    PlayerLimits::renderSampleRate) with a short fade at each end, and makes a new PreparedSample of
    them and their reverse, listed in the pool.

    Threads: made on the message thread; installPreparedSample and run on the preparation thread;
    the result is read by the callback there. */
class VendrilLoopPreRenderJob : public SampleRenderJob
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VendrilLoopPreRenderJob>;

    /** The result when the chain's time-stretch mode has no engine: nothing is rendered. */
    static constexpr int engineUnavailable = 2;

    /** The result when the settings changed while the chain rendered (another thread writes them
        at any time): the rendering, made of two settings, is neither listed nor returned. */
    static constexpr int superseded = 5;

    /** callback: the loop's sample source, told of every result; the chain is held (counted). */
    VendrilLoopPreRenderJob (SamplePreparationCallback* callback, VendrilLoopPreRenderChain& chain);

    juce::String describeRenderSettings() override { return chain->describeRenderSettings(); }

    /** Installs the sample in the chain; a failed load installs none and keeps its result and text. */
    void installPreparedSample (const juce::String& url, PreparedSample::Ptr sample, int loadResult, const juce::String& errorText) override;

    /** 0 with the result sample; the load's result (1 when it gave none) without a source sample;
        engineUnavailable, with the text for the screens, when the mode has no engine; superseded
        when the settings changed while it rendered. */
    int run (SamplePoolManager& pool) override;

    /** Lets the result go; the sample source calls it once it holds the result. */
    void dropResult() { preparedSample = nullptr; }

private:
    /** Runs the chain into a new rendering of round (length × stretch) samples listed in the pool
        under key (which names the stretch); returns null with the error text and engineUnavailable
        when there is no engine, or with superseded when the settings changed meanwhile (their key
        is no longer key). */
    PreparedSample::Ptr render (SamplePoolManager& pool, const juce::String& key, double stretch, int& result);

    const VendrilLoopPreRenderChain::Ptr chain;
    int loadResult = SampleJobResult::done; // preparation thread only
    juce::String loadError;
};
