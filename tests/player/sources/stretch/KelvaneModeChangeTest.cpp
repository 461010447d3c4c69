#include "player/sources/stretch/KelvaneAudioSource.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using hrbControllableAudio::KelvaneAudioSource;
using namespace vendril::test;

namespace
{
// A render thread plays blocks while the message thread changes the engine mode: the new engine
// is built and the old one destroyed on the message thread, the render thread allocates nothing,
// and the block after the exchange plays the new engine.
TEST (KelvaneModeChange, EnginesAreExchangedOffTheRenderThread)
{
    ScopedDspMemory dspMemory;
    FakeStretchEngineFactory factory;
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher (new KelvaneAudioSource (false, factory));
    SineSource sine (440.0, 44100.0);
    StretchChain chain (sine, *stretcher);
    chain.chain->prepareToPlay (512, 44100.0);
    setParameter (*stretcher, "stretchFactor", 1.5);
    ASSERT_EQ (factory.engineCount(), 1u);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> renderAllocations { 0 };
    juce::AudioBuffer<float> buffer (2, 512);

    std::thread render ([&] {
        const ScopedAllocationCount allocations;
        while (! stop.load())
        {
            chain.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            blocks.fetch_add (1);
        }
        renderAllocations.store (allocations.count());
    });

    const auto waitForBlocks = [&blocks] (int count) {
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    waitForBlocks (20);
    stretcher->getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient");
    const int dspRequestsAfterExchange = dspMemory.requests();
    waitForBlocks (50);
    stop.store (true);
    render.join();

    const auto messageThread = std::this_thread::get_id();
    ASSERT_EQ (factory.engineCount(), 2u);
    const auto old = factory.engine (0), fresh = factory.engine (1);
    EXPECT_EQ (fresh->mode, 2);
    EXPECT_EQ (fresh->madeOn, messageThread);
    EXPECT_TRUE (old->destroyed);
    EXPECT_EQ (old->destroyedOn, messageThread);
    EXPECT_GE (fresh->count (EngineCall::process), 50 * 4 - 4);
    EXPECT_EQ (fresh->count (EngineCall::stretchPitch), 1);
    EXPECT_EQ (renderAllocations.load(), 0u);
    EXPECT_EQ (dspMemory.requests(), dspRequestsAfterExchange);
}
} // namespace
