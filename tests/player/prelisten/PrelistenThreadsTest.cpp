/*
 * Renders a prelisten chain on one thread while the test's thread keeps requesting samples and
 * toggling sync. The render thread counts its blocks and hands over its allocation count when it
 * stops; the atomics carry these between the threads. The final request must win over those before
 * it.
 */
#include "tests/player/prelisten/PrelistenChainSupport.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <thread>

using namespace vendril::test;

namespace
{
class PrelistenThreads : public PrelistenChainFixture
{
};

TEST_F (PrelistenThreads, RenderingWhileSamplesLoadAndSyncTogglesAllocatesNothingAndEndsOnTheLastRequest)
{
    const juce::StringArray urls { "vendril:Bank/Loops/Bass_100_x.wav", "vendril:Bank/Loops/Keys__s_x.wav", "vendril:Bank/Loops/Pads_090_x.wav", "" };
    streams.add (urls[0], signalWav (fourBeatsAt100));
    streams.add (urls[1], signalWav (5000, 1));
    streams.add (urls[2], signalWav (30000, 6));

    makeChain().getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient");
    pumpPendingMessages();
    chain->prepareToPlay (256, 44100.0);

    std::atomic<bool> stop { false };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };
    std::thread render ([&] {
        const FixedMasterClock clock (120.0, 6.5);
        juce::AudioBuffer<float> out (2, 256);
        // Counting starts after the clock and the buffer exist, so that setting them up is not
        // charged to rendering.
        const ScopedAllocationCount counted;
        while (! stop)
        {
            chain->renderNextBlock (juce::AudioSourceChannelInfo (&out, 0, 256), clock);
            ++blocks;
            std::this_thread::yield();
        }
        allocations = counted.count();
    });

    const auto until = juce::Time::getMillisecondCounter() + 3000;
    for (int i = 0; juce::Time::getMillisecondCounter() < until; ++i)
    {
        // Four URLs against a sync pattern of three: over twelve rounds each URL is requested both
        // with sync on and with sync off.
        chain->requestSample (urls[i % urls.size()]);
        chain->setSyncToMaster (i % 3 != 0);
        pumpPendingMessages (7);
    }

    // Earlier requests may still be loading: the last request has ended when its sample is in
    // and its tempo known (only the last URL gives 90).
    chain->requestSample (urls[2]);
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        return chain->getPrelistenSource().getCurrentUrl() == urls[2] && chain->getPrelistenSource().getTotalLength() == 30000
               && chain->getSampleTempo() == 90.0;
    }));
    // More than ten further blocks must pass, so that the final sample is rendered too before the
    // thread stops.
    const int rendered = blocks;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return blocks > rendered + 10; }));
    stop = true;
    // The allocation count is stored only after the render loop ends; read before the join, it
    // could still be its initial 0.
    render.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (blocks, 100);
    EXPECT_EQ (chain->getTimeStretchSource().getRefusedPieceCount(), 0);
    EXPECT_EQ (chain->getPrelistenSource().getTotalLength(), 30000);
    EXPECT_EQ (chain->getSampleTempo(), 90.0);
    chain->releaseResources();
}
} // namespace
