#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/player/master/RealtimeMasterFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** A render thread plays the engine in 512-sample blocks, presses keys and switches trigger play
    mode off as the host transport does, while the message thread delivers the asynchronous
    listeners and switches modes, commits and tempos. Run it in the ThreadSanitizer build to see
    the races; here it checks that the loop work lands on the render thread in time. */
class MasterChainThreads : public vendril::test::RealtimeMasterFixture
{
protected:
    void SetUp() override { hrbControllableLib::startAllAsyncUpdates(); }

    void TearDown() override
    {
        stopRendering();
        hrbControllableLib::stopAllAsyncUpdates();

        for (auto* type : hrbControllableLib::ParameterTypes::all())
            type->clearQueue();
    }

    void startRendering()
    {
        renderer = std::thread ([this] {
            for (int block = 0; ! stop; ++block)
            {
                if (pressKeys && block % 3 == 0)
                    engine->trigger ((block / 3) % 12, (block / 36) % 2 == 0, 0.8f);

                if (pressKeys && block % 97 == 0)
                    path ("master.triggerPlayMode").getValue()->setFromBool (false);

                renderBlock();
                ++blocksRendered;
            }
        });
    }

    void stopRendering()
    {
        stop = true;

        if (renderer.joinable())
            renderer.join();
    }

    /** Pumps messages until the render thread has finished n more blocks. */
    bool waitForBlocks (int n)
    {
        const int target = blocksRendered + n;
        return vendril::test::pumpMessagesUntil ([&] { return blocksRendered >= target; });
    }

    std::thread renderer;
    std::atomic<bool> stop { false }, pressKeys { true };
    std::atomic<int> blocksRendered { 0 };
};

TEST_F (MasterChainThreads, RulesOnTheMessageThreadLeaveTheLoopWorkToTheRenderThread)
{
    for (int slot = 0; slot < 12; ++slot)
        playConstantSample (slot, 0.05f);

    path ("master.masterBpm").getValue()->setFromDouble (120.0);
    startRendering();
    auto& mode = path ("master.triggerPlayMode");

    const auto end = juce::Time::getMillisecondCounter() + 3000;

    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        mode.getValue()->setFromBool (round % 2 == 0);
        path ("master.outputBpm").getValue()->setFromDouble (90.0 + round % 7 * 5.0);

        if (round % 5 == 0)
            path ("master.renderTrigger").getValue()->setFromBool (true);

        if (round % 11 == 0)
            stretchingSetting->getValue()->setFromBool (round % 22 != 0);

        ASSERT_TRUE (waitForBlocks (2));
    }

    // No more keys: once the listener has run here, the next whole block switches every trigger
    // off.
    stretchingSetting->getValue()->setFromBool (true);
    pressKeys = false;
    ASSERT_TRUE (waitForBlocks (2));
    mode.getValue()->setFromBool (true);
    mode.getValue()->setFromBool (false);
    ASSERT_TRUE (waitForBlocks (2));

    for (int slot = 0; slot < VendrilEngine::numLoops; ++slot)
        EXPECT_FALSE (loopParameter (slot, "trigger").getValue()->getAsBool()) << slot;
}
} // namespace
