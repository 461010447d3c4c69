#include "player/sources/stretch/KelvaneAudioSource.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/player/sources/StretchTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SanitizedBuild.h"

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

// The preparation thread prepares the source again and again while the message thread switches
// its mode between two choices: each preparation reads the mode before or after a switch, so it
// never meets a mode that is none of the choices, and every engine built is one of the two.
TEST (KelvaneModeChange, APreparationDuringASwitchReadsTheOldModeOrTheNew)
{
    FakeStretchEngineFactory factory;
    juce::ReferenceCountedObjectPtr<KelvaneAudioSource> stretcher (new KelvaneAudioSource (false, factory));
    auto& mode = *stretcher->getParameter ("kelvaneProcMode")->getValue();
    const LogCapture log;

    std::atomic<bool> stop { false };
    std::atomic<int> preparations { 0 };
    std::thread preparation ([&] {
        while (! stop.load())
        {
            stretcher->prepareToPlay (512, 44100.0);
            preparations.fetch_add (1);
        }
    });

    // Under the sanitizers a fifth of the switches and preparations: each takes twenty times as long.
    const int rounds = vendril::test::sanitizedBuild ? 1000 : 5000;
    for (int round = 0; round < rounds || preparations.load() < rounds / 10; ++round)
        mode.setFromString (round % 2 == 0 ? "Efficient V3" : "Pro");
    mode.setFromString ("Pro");
    stop.store (true);
    preparation.join();

    EXPECT_TRUE (log.linesOf ("KelvaneAudioSource", "WARN ").isEmpty()) << log.getLines().joinIntoString ("\n");
    for (size_t i = 0; i < factory.engineCount(); ++i)
        EXPECT_TRUE (factory.engine (i)->mode == 0 || factory.engine (i)->mode == 11) << factory.engine (i)->mode;

    // The last switch holds once the listener has built its engine.
    stretcher->prepareToPlay (512, 44100.0);
    EXPECT_EQ (factory.latest()->mode, 0);
}
} // namespace
