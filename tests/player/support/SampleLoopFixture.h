#pragma once

#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "library/samples/VendrilSampleManager.h"
#include "player/loop/LoopEventHost.h"
#include "player/loop/LoopRangeEvents.h"
#include "player/prerender/LoopSampleHost.h"
#include "player/sequencing/FloatValueCombiner.h"
#include "player/sequencing/SnapParameterFactory.h"
#include "player/sequencing/VendrilLoopTimeline.h"
#include "player/sources/chains/EventCrossfadeAudioChain.h"
#include "player/sources/sample/VendrilSampleAudioSource.h"
#include "player/sources/stages/SliceAwareResampler.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vendril::test
{
/** The engine's part of a loop: a sample manager over a temporary cache folder (absolute file
    paths open, "vendril:" URLs do not), the snap factory and the master chain's two tempos. */
struct SampleEngineFixture
{
    explicit SampleEngineFixture (VendrilSampleLibrary* library = nullptr, const juce::File& cacheFolder = {})
    {
        RenderCacheSettings settings;
        settings.folder = cacheFolder == juce::File() ? folder.getChildFile ("cache") : cacheFolder;
        manager = std::make_unique<VendrilSampleManager> (library, settings);
        masterBpm.defaultValue.set (0.0);
        outputBpm.defaultValue.set (120.0);
    }

    LoopSampleServices services() { return { *manager, snaps, masterBpm.getParameter(), outputBpm.getParameter() }; }

    /** Waits until the preparation thread has nothing queued and no job running. */
    bool waitUntilIdle (int timeoutMilliseconds = 20000)
    {
        return pumpMessagesUntil ([this] { return manager->getPreparationThread().getNumQueuedJobs() == 0; }, timeoutMilliseconds);
    }

    TemporaryFolder folder;
    SnapParameterFactory snaps;
    hrbControllableHandle::FloatParamDefHandle masterBpm { "masterBpm" }, outputBpm { "outputBpm" };
    std::unique_ptr<VendrilSampleManager> manager;
};

/** A loop as the sample source sees it, built from the real parts: the sample source as the root
    of a crossfading chain, the loop timeline over its "totalLength" at a resampling length ratio,
    the end-of-loop event (with "loopingEnabled", the loop range and "loopSnapTimes"), the replace
    event bound to "playing" and "trigger", and "resamplingMode". Parameters are found in the
    sample source, the pre-render chain, the chain and the end-of-loop event, in that order. */
class SampleLoopFixture final : public LoopSampleHost, public LoopEventHost
{
public:
    static constexpr int blockSize = 512;

    /** With a resampler, the chain runs the sample source through a SliceAwareResampler whose
        "resamplingRatio" a resampling combiner sets from ratio inputs of 1 and the tempos, and the
        timeline and "resamplingMode" are the resampler's; without, the length ratio stays 1. */
    SampleLoopFixture (SampleEngineFixture& engine, hrbControllableAudio::StretchEngineFactory* factory = nullptr, bool withResampler = false)
    {
        source = factory != nullptr ? new hrbControllableAudio::VendrilSampleAudioSource (*this, engine.services(), *factory)
                                    : new hrbControllableAudio::VendrilSampleAudioSource (*this, engine.services());
        auto& totalLength = *source->getParameter ("totalLength");
        lengthRatio.defaultValue.set (1.0);
        resamplingMode.defaultValue.set (1);
        modeParameter = &resamplingMode.getParameter();
        if (withResampler)
        {
            resampler = new hrbControllableAudio::SliceAwareResampler (totalLength, *source->getParameter ("nextReadPosition"));
            modeParameter = &resampler->getModeParameter();
            modeParameter->getValue()->setFromInt (1);
            for (auto* input : { &ratioSlice, &ratioXy, &ratioFine })
                input->defaultValue.set (1.0);
            combiner = std::make_unique<ResamplingValueCombiner> (
                *ratioSlice.getParameter().getValue(), *ratioXy.getParameter().getValue(), *resampler->getRatioParameter().getValue(),
                *ratioFine.getParameter().getValue(), *modeParameter,
                juce::Array<hrbControllableAPI::Parameter*> { &source->getSourceBpmParameter(), &engine.masterBpm.getParameter(), &source->getRelativeBpmParameter() },
                *source);
        }
        timeline = new VendrilLoopTimeline (totalLength, withResampler ? resampler->getLengthRatioParameter() : lengthRatio.getParameter());
        chain = new hrbControllableAudio::EventCrossfadeAudioChain (*new hrbControllableLib::ForwardToFirstStrategy(), timeline.get());
        chain->setRootAudioSource (*source, false);
        if (withResampler)
            chain->appendProvider (*resampler);
        chain->addEvent (source->getReplaceSampleEvent());
        endOfLoop = new EndOfLoopEvent (*source->getParameter ("totalLength"), *source->getParameter ("nextReadPosition"), engine.snaps, *this);
        chain->addEvent (*endOfLoop);
        loopSnapTimes = endOfLoop->getParameter ("loopSnapTimes");
        chain->prepareToPlay (blockSize, 44100.0);

        modeParameter->addListener (source.get(), false);
        source->getReplaceSampleEvent().bindToLoop (playing.getParameter(), trigger.getParameter());
    }

    ~SampleLoopFixture() override
    {
        modeParameter->removeListener (source.get(), false);
        combiner.reset();
        chain->releaseResources();
    }

    double getNextSnapTime (bool strictlyAfter) override
    {
        const double now = timeline->getCurrentTime();
        const double threshold = strictlyAfter ? now + timeline->getTimePerSample() : now;
        const auto& times = *loopSnapTimes->getValueList();
        for (int i = 0; i < times.size(); ++i)
        {
            const double h = times.get (i)->getAsDouble();
            if (strictlyAfter ? h > threshold : h >= threshold)
                return h >= 1.0 ? 0.0 : h;
        }
        return 0.0;
    }

    hrbControllableAPI::Parameter* findLoopParameter (const juce::String& name) override
    {
        if (name == loopParameterNames::resamplingMode)
            return modeParameter.get();

        for (auto* controllable : std::initializer_list<hrbControllableAPI::Controllable*> {
                 source.get(), source->getPreRenderChain().getControllable(), chain->getControllable(), endOfLoop.get() })
            if (auto* parameter = controllable->getParameter (name))
                return parameter;

        return nullptr;
    }

    int getNumSliceSequencers() const override { return static_cast<int> (sequencers.size()); }
    SliceSequencer& getSliceSequencer (int index) const override { return *sequencers[static_cast<size_t> (index)]; }
    int getSamplesPlayedInLoop() const override { return 0; }

    void setParameter (const juce::String& name, const juce::var& value)
    {
        auto* parameter = findLoopParameter (name);
        ASSERT_NE (parameter, nullptr) << name;
        if (value.isString())
            parameter->getValue()->setFromString (value.toString());
        else if (value.isBool())
            parameter->getValue()->setFromBool (value);
        else
            parameter->getValue()->setFromDouble (value);
    }

    double read (const juce::String& name) { return findLoopParameter (name)->getValue()->getAsDouble(); }

    /** Renders blocks on the calling thread. */
    void render (int numSamples)
    {
        while (numSamples > 0)
        {
            const int n = juce::jmin (numSamples, blockSize);
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 0, n));
            numSamples -= n;
        }
    }

    std::vector<SliceSequencer*> sequencers; // the loop's own sequencers are none of this fixture's business
    juce::AudioBuffer<float> output { 2, blockSize };
    hrbControllableAudio::VendrilSampleAudioSource::Ptr source;
    hrbControllableHandle::FloatParamDefHandle lengthRatio { "resamplingLengthRatio" };
    hrbControllableHandle::IntParamDefHandle resamplingMode { "resamplingMode" };
    hrbControllableHandle::FloatParamDefHandle ratioSlice { "resamplingRatio.slices" }, ratioXy { "resamplingRatio.xyMode" },
        ratioFine { "resamplingRatio.fine" };
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::SliceAwareResampler> resampler;
    std::unique_ptr<ResamplingValueCombiner> combiner;
    hrbControllableAPI::ParameterPtr modeParameter;
    hrbControllableHandle::BoolParamDefHandle trigger { *hrbControllableLib::ParameterTypes::boolType().createParameter ("trigger") };
    hrbControllableHandle::BoolParamDefHandle playing { *hrbControllableLib::ParameterTypes::boolType().createParameter ("playing") };
    juce::ReferenceCountedObjectPtr<VendrilLoopTimeline> timeline;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::EventCrossfadeAudioChain> chain;
    juce::ReferenceCountedObjectPtr<EndOfLoopEvent> endOfLoop;
    hrbControllableAPI::ParameterPtr loopSnapTimes;
};
} // namespace vendril::test
