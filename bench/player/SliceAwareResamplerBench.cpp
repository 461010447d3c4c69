#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "player/sequencing/VendrilLoopTimeline.h"
#include "player/sources/stages/SliceAwareResampler.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace hrbControllableAudio;

/** Renders 512-frame stereo blocks of a looping two-second sample through the slice-aware
    resampler at the ratio, in "Looped" mode, on the loop's timeline: where the ratio is not 1 the
    repeat event fires and re-positions the sample source every half pass through the sample. */
void loopedResamplerBlock512 (benchmark::State& state, double ratio)
{
    juce::AudioBuffer<float> sample (2, 88200);
    juce::Random random (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sample.getNumSamples(); ++i)
            sample.setSample (c, i, random.nextFloat() - 0.5f);

    auto* memory = new MemoryAudioSource();
    memory->setBuffer (&sample, false);
    auto& totalLength = *memory->getParameter ("totalLength");
    juce::ReferenceCountedObjectPtr<SliceAwareResampler> resampler (new SliceAwareResampler (totalLength, *memory->getParameter ("nextReadPosition")));
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy (new hrbControllableLib::ForwardToFirstStrategy());
    juce::ReferenceCountedObjectPtr<AudioEventTimeline> timeline (new VendrilLoopTimeline (totalLength, resampler->getLengthRatioParameter()));
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain (new AudioSourceChain (*strategy, timeline.get()));
    chain->setRootAudioSource (*memory, true);
    chain->appendProvider (*resampler);
    chain->prepareToPlay (512, 44100.0);
    resampler->getRatioParameter().getValue()->setFromDouble (ratio);

    juce::AudioBuffer<float> buffer (2, 512);

    for (auto _ : state)
    {
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK_CAPTURE (loopedResamplerBlock512, ratio1, 1.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (loopedResamplerBlock512, ratio1_5, 1.5)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (loopedResamplerBlock512, ratio2, 2.0)->Unit (benchmark::kMicrosecond);
} // namespace
