#include "framework/audio/AudioSourceChain.h"
#include "player/sources/stages/InterpolatedBalanceSource.h"
#include "player/sources/stages/ParamEqSource.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace hrbControllableAudio;

/** Renders 512-frame stereo blocks of a tone through one smoothed stage, moving the parameter to
    the other of two values before every block so that a ramp is always under way. */
template <typename Stage>
void renderWithRampRunning (benchmark::State& state, Stage& stage, hrbControllableAPI::Parameter& ramped, double a, double b)
{
    juce::ToneGeneratorAudioSource tone;
    tone.setFrequency (440.0);
    tone.setAmplitude (0.5f);
    juce::ReferenceCountedObjectPtr<AudioSourceChain> chain (new AudioSourceChain());
    chain->setRootAudioSource (tone, false);
    chain->appendProvider (stage);
    chain->prepareToPlay (512, 44100.0);

    juce::AudioBuffer<float> buffer (2, 512);
    bool flip = false;
    for (auto _ : state)
    {
        flip = ! flip;
        ramped.getValue()->setFromDouble (flip ? a : b);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

// Six low-pass stages in cascade while the cutoff ramps.
void eqLow72dBRampingBlock512 (benchmark::State& state)
{
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
    eq->getTypeParameter().getValue()->setFromString ("Low");
    eq->getSlopeParameter().getValue()->setFromString ("72dB");
    renderWithRampRunning (state, *eq, eq->getFrequencyParameter(), 800.0, 1200.0);
}
BENCHMARK (eqLow72dBRampingBlock512)->Unit (benchmark::kMicrosecond);

void balanceRampingBlock512 (benchmark::State& state)
{
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance (new InterpolatedBalanceSource());
    renderWithRampRunning (state, *balance, balance->getBalanceParameter(), 0.5, -0.5);
}
BENCHMARK (balanceRampingBlock512)->Unit (benchmark::kMicrosecond);
} // namespace
