/*
 * Renders a chain of memory source, gain and resampler for ten thousand blocks and requires that
 * the rendering thread allocates nothing meanwhile. A hundred events that reschedule themselves
 * keep the event queue busy during the whole run. Everything is built and prepared on the test's
 * thread; the worker then renders some blocks uncounted before it opens the counter.
 */
#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/audio/Resampler.h"
#include "framework/lib/ForwardToFirstStrategy.h"
#include "tests/framework/helpers/AllocationCounter.h"
#include "tests/framework/helpers/AsyncUpdatesFixture.h"

namespace
{
using namespace hrbControllableAudio;

/** Counts its firings and moves itself a period later each time. */
class RecurringEvent final : public AbstractAudioEvent
{
public:
    RecurringEvent (double firstTime, double eventPeriod) : AbstractAudioEvent (2), period (eventPeriod)
    {
        setTime (firstTime);
    }

    void perform() override
    {
        ++fired;
        // Moving relative to the scheduled time, not to the time of firing, keeps the period free
        // of drift. The event changes its own time while the queue is running it.
        setTime (getTime() + period);
    }

    int fired = 0;

private:
    double period;
};

class ChainRealTime : public vendril::test::AsyncUpdatesFixture
{
};

TEST_F (ChainRealTime, TenThousandBlocksOfAThreeStageChainWithEventsAllocateNothing)
{
    juce::AudioBuffer<float> samples (2, 4410);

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
    chain->getControllable()->getParameter ("gain")->getValue()->setFromDouble (0.8);
    chain->getControllable()->getParameter ("detectClipping")->getValue()->setFromBool (true);

    juce::Array<RecurringEvent*> events;

    for (int i = 0; i < 100; ++i)
    {
        // First times lie 37 samples apart and periods differ by one, so the order of the events
        // keeps changing: event 0 is due at 0, 2000, 4000, event 99 at 3663, 5762, 7861.
        auto* event = new RecurringEvent (i * 37.0, 2000.0 + i);
        chain->addEvent (*event);
        events.add (event);
    }

    constexpr int blockSize = 256;
    chain->prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> out (2, blockSize);
    const juce::AudioSourceChannelInfo block (&out, 0, blockSize);
    // Starts at one, so the test fails if the worker never stores its count.
    std::size_t allocations = 1;

    vendril::test::runOnWorker ([&]
    {
        // Warm-up: whatever the first blocks allocate is not counted.
        for (int i = 0; i < 100; ++i)
            chain->getNextAudioBlock (block);

        // Created inside the lambda, so that it lives on the thread that renders.
        const vendril::test::AllocationCounter counter;

        for (int i = 0; i < 10000; ++i)
            chain->getNextAudioBlock (block);

        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
    // 10,100 blocks of 256 are 2,585,600 samples; at a period of 2000 the first event is due about
    // 1,293 times. The array holds bare pointers, so this read relies on the chain still keeping
    // the event.
    EXPECT_GT (events.getFirst()->fired, 1000);
    memory->setBuffer (nullptr, false);
}
} // namespace
