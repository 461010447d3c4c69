#include "player/prerender/VendrilLoopPreRenderJob.h"

#include "library/cache/SampleCacheKey.h"
#include "library/samples/SampleAudio.h"
#include "library/samples/SamplePoolManager.h"

#include <cmath>

namespace
{
/** Linear fades on every channel: in from 0 over the first fadeIn samples, out to 0 over the last
    fadeOut samples (each over the whole buffer when it is shorter). */
void applyEndFades (juce::AudioBuffer<float>& buffer, int fadeIn, int fadeOut)
{
    const int length = buffer.getNumSamples();
    const int in = juce::jmin (fadeIn, length);
    const int out = juce::jmin (fadeOut, length);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        buffer.applyGainRamp (channel, 0, in, 0.0f, 1.0f);
        buffer.applyGainRamp (channel, length - out, out, 1.0f, 0.0f);
    }
}
} // namespace

VendrilLoopPreRenderJob::VendrilLoopPreRenderJob (SamplePreparationCallback* callback, VendrilLoopPreRenderChain& preRenderChain)
    : SampleRenderJob (callback), chain (&preRenderChain)
{
}

void VendrilLoopPreRenderJob::installPreparedSample (const juce::String& url, PreparedSample::Ptr sample, int result, const juce::String& errorText)
{
    chain->installPreparedSample (url, std::move (sample));
    loadResult = result;
    loadError = errorText;
}

int VendrilLoopPreRenderJob::run (SamplePoolManager& pool)
{
    preparedSample = nullptr;
    setErrorText ({});

    const auto source = chain->getSourceSample();
    if (source == nullptr)
    {
        setErrorText (loadError);
        return loadResult != SampleJobResult::done ? loadResult : SampleJobResult::notFound;
    }

    // Read before the text, which names it: a factor written in between makes the key differ at
    // the end of the rendering (superseded), never the length from the key.
    const auto stretch = chain->getStretchFactor();
    const auto key = makeSampleCacheKey (chain->getSourceUrl(), chain->describeRenderSettings());
    if (auto found = pool.findSample (key).sample)
    {
        preparedSample = std::move (found);
        chain->dropSourceSample();
        return SampleJobResult::done;
    }

    int result = SampleJobResult::done;
    preparedSample = chain->needsProcessing() ? render (pool, key, stretch, result) : source;
    chain->dropSourceSample();
    return result;
}

PreparedSample::Ptr VendrilLoopPreRenderJob::render (SamplePoolManager& pool, const juce::String& key, double stretch, int& outcome)
{
    auto& memory = chain->getMemorySource();
    auto& timeStretch = chain->getTimeStretchSource();
    auto& looping = *memory.getParameter ("sourceLooping")->getValue();
    const bool wasLooping = looping.getAsBool();
    looping.setFromBool (false);
    timeStretch.setBypassWhenNeutral (false);

    const int length = static_cast<int> (std::lround (memory.getTotalLength() * stretch));

    memory.getParameter ("nextReadPosition")->getValue()->setFromInt (0);
    chain->getEventQueue()->getTimeline().setCurrentTime (0.0);
    chain->prepareToPlay (PlayerLimits::renderBlockSize, PlayerLimits::renderSampleRate);

    PreparedSample::Ptr result;
    if (timeStretch.hasEngine())
    {
        SampleAudio forward (hrbControllableAudio::KelvaneAudioSource::numChannels, length);
        for (int start = 0; start < length; start += PlayerLimits::renderBlockSize)
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&forward.getBuffer(), start, juce::jmin (PlayerLimits::renderBlockSize, length - start)));

        applyEndFades (forward.getBuffer(), PlayerLimits::renderFadeInSamples, PlayerLimits::renderFadeOutSamples);

        // The chain reads its settings block by block: a tempo or pitch written meanwhile made the
        // rest of the buffer (of the length of the old stretch) another rendering's. Listed under
        // key it would come back whenever the old settings do.
        if (makeSampleCacheKey (chain->getSourceUrl(), chain->describeRenderSettings()) == key)
            result = PreparedSample::create (key, &pool, std::move (forward));
        else
            outcome = superseded;
    }
    else
    {
        outcome = engineUnavailable;
        setErrorText ("The time-stretch mode '" + timeStretch.getParameter ("kelvaneProcMode")->getValue()->getAsString() + "' is not available");
    }

    chain->releaseResources();
    looping.setFromBool (wasLooping);
    return result;
}
