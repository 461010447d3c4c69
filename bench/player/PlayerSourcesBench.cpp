#include "framework/audio/AudioSourceChain.h"
#include "player/sources/stretch/KelvaneAudioSource.h"
#include "player/sources/stretch/SampleRateConverter.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace hrbControllableAudio;

// One 128-frame stereo block of a 440 Hz tone through the time-stretch source with the
// "Efficient V3" engine at stretch 1.25: the block the master chain's limiter pulls.
void stretchSourceEfficientV3Block128 (benchmark::State& state)
{
    juce::ToneGeneratorAudioSource tone;
    tone.setFrequency (440.0);
    tone.setAmplitude (0.5f);
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher (new KelvaneAudioSource (true));
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain (new AudioSourceChain());
    chain->setRootAudioSource (tone, false);
    chain->appendProvider (*stretcher);
    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
    chain->prepareToPlay (128, 44100.0);
    stretcher->getStretchFactorParameter().getValue()->setFromDouble (1.25);

    if (! stretcher->hasEngine())
    {
        state.SkipWithError ("no Efficient V3 engine");
        return;
    }

    juce::AudioBuffer<float> buffer (2, 128);
    for (auto _ : state)
    {
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 128));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (stretchSourceEfficientV3Block128)->Unit (benchmark::kMicrosecond);

// One 512-frame block of 32 channels through the output converter from 44100 Hz to a 48000 Hz host.
void rateConverter32Channels512To48k (benchmark::State& state)
{
    juce::ToneGeneratorAudioSource tone;
    tone.setFrequency (1000.0);
    SampleRateConverter converter (tone, 44100.0, 32);
    converter.prepareToPlay (512, 48000.0);

    juce::AudioBuffer<float> buffer (32, 512);
    for (auto _ : state)
    {
        converter.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        benchmark::DoNotOptimize (buffer.getReadPointer (31));
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (rateConverter32Channels512To48k)->Unit (benchmark::kMicrosecond);
} // namespace
