#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/audio/Resampler.h"
#include "framework/lib/ForwardToFirstStrategy.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace hrbControllableAudio;

class RecurringEvent final : public AbstractAudioEvent
{
public:
    RecurringEvent (double firstTime, double eventPeriod) : AbstractAudioEvent (2), period (eventPeriod) { setTime (firstTime); }
    void perform() override { setTime (getTime() + period); }

private:
    double period;
};

// A thousand 256-sample blocks of a memory source, a gain stage and a resampler at 1.5, with 100
// recurring events; the time reported is per thousand blocks.
void thousandBlocksOfThreeStageChain (benchmark::State& state)
{
    juce::AudioBuffer<float> samples (2, 44100);

    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            samples.setSample (channel, i, std::sin (0.01f * static_cast<float> (i)));

    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy (new hrbControllableLib::ForwardToFirstStrategy());
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain (new AudioSourceChain (*strategy, nullptr));
    auto* memory = new MemoryAudioSource();
    memory->setBuffer (&samples, false);
    chain->setRootAudioSource (*memory, true);
    chain->appendAudioSource (*new GainAudioSource(), true);
    juce::ReferenceCountedObjectPtr<Resampler> resampler (new Resampler());
    chain->appendProvider (*resampler);
    resampler->getParameter ("resamplingRatio")->getValue()->setFromDouble (1.5);

    for (int i = 0; i < 100; ++i)
        chain->addEvent (*new RecurringEvent (i * 37.0, 2000.0 + i));

    constexpr int blockSize = 256;
    chain->prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> out (2, blockSize);
    const juce::AudioSourceChannelInfo block (&out, 0, blockSize);

    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            chain->getNextAudioBlock (block);

    memory->setBuffer (nullptr, false);
}
BENCHMARK (thousandBlocksOfThreeStageChain)->Unit (benchmark::kMillisecond);
} // namespace
