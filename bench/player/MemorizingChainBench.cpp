#include "framework/audio/GainAudioSource.h"
#include "framework/audio/MemoryAudioSource.h"
#include "player/sources/chains/MemorizingAudioChain.h"
#include "tests/framework/support/ThreeStageChain.h"
#include "tests/player/support/CrossfadeTestSources.h"

#include <benchmark/benchmark.h>

namespace
{
/** A loop's shape: a memorizing chain with the engine's memory size over a looping memory source
    of a stereo sine, a gain stage and an in-place filter stage, rendering blocks of 512. */
struct ThreeStageLoop
{
    static constexpr int blockSize = 512;

    ThreeStageLoop()
    {
        for (int i = 0; i < samples.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                samples.setSample (channel, i, std::sin (0.02f * static_cast<float> (i) + static_cast<float> (channel)));

        memory->setBuffer (&samples, false);
        chain->setRootAudioSource (*memory, true);
        chain->appendAudioSource (*new hrbControllableAudio::GainAudioSource(), true);
        chain->appendAudioSource (*new vendril::test::OnePoleStage(), true);
        chain->prepareToPlay (blockSize, 44100.0);
    }

    ~ThreeStageLoop() { memory->setBuffer (nullptr, false); }

    void renderBlock() { chain->getNextAudioBlock (block); }

    juce::AudioBuffer<float> samples { 2, 44100 };
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::MemorizingAudioChain> chain { new hrbControllableAudio::MemorizingAudioChain (*strategy, 27648) };
    hrbControllableAudio::MemoryAudioSource* memory = new hrbControllableAudio::MemoryAudioSource();
    juce::AudioBuffer<float> out { 2, blockSize };
    const juce::AudioSourceChannelInfo block { &out, 0, blockSize };
};

// The block without events: what the crossfade and the replay are compared with.
void plainBlock (benchmark::State& state)
{
    ThreeStageLoop loop;

    for (auto _ : state)
        loop.renderBlock();
}
BENCHMARK (plainBlock);

// One event in the middle of every block, crossfaded over the default 128 samples: the block
// plus a pre-render of 128 samples through the three stages and the mix.
void blockWithOneCrossfadedEvent (benchmark::State& state)
{
    ThreeStageLoop loop;
    loop.chain->addEvent (*new vendril::test::RecurringEvent (ThreeStageLoop::blockSize / 2, ThreeStageLoop::blockSize));

    for (auto _ : state)
        loop.renderBlock();
}
BENCHMARK (blockWithOneCrossfadedEvent);

// A block played wholly from the memory after a rewind by one block: two ring copies, no
// rendering.
void whollyReplayedBlock (benchmark::State& state)
{
    ThreeStageLoop loop;

    for (int i = 0; i < 4; ++i)
        loop.renderBlock();

    for (auto _ : state)
    {
        loop.chain->rewind (ThreeStageLoop::blockSize);
        loop.renderBlock();
    }
}
BENCHMARK (whollyReplayedBlock);
} // namespace
