/*
 * Renders a thousand blocks through a loop's full run of stages on a worker thread and checks that
 * neither the heap nor the DSP memory is asked for anything. The fixture builds the chain, the
 * slice sequencers and the release queue on the message thread first, so that setup stays out of
 * the counts. While rendering, the test keeps changing frequency, balance, ratio and mode, and the
 * slice events move the repeat event. The last expectations make sure that this activity and
 * audible output really took place.
 */
#include "player/sources/stages/InterpolatedBalanceSource.h"
#include "player/sources/stages/ParamEqSource.h"
#include "player/sources/stages/SliceAwareResampler.h"

#include "framework/lib/notification/DeferredReleaseQueue.h"
#include "tests/dsp/support/ScopedDspMemory.h"
#include "tests/framework/support/AsyncUpdatesFixture.h"
#include "tests/player/support/LoopTestChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using hrbControllableAudio::InterpolatedBalanceSource;
using hrbControllableAudio::ParamEqSource;
using hrbControllableAudio::SliceAwareResampler;

/** A loop's sample source followed by the resampler, the EQ and the balance, with slice events of
    the ratio and of "reverse" on the loop's timeline, which wraps at the sample's end. */
class LoopStages : public vendril::test::AsyncUpdatesFixture
{
protected:
    LoopStages()
    {
        loop.chain->appendProvider (*resampler);
        loop.chain->appendProvider (*eq);
        loop.chain->appendProvider (*balance);
        loop.chain->prepareToPlay (blockSize, 44100.0);

        // Built in the constructor body because the sequencers need the resampler, the reverse
        // parameter and the loop; the resampler in turn is handed the reversing sequencer further
        // down.
        slicing = new ResamplingSliceSequencer (resampler->getRatioParameter(), loop.queue(), loop.snaps, *resampler);
        reversing = new ReverseSliceSequencer (reverse.getParameter(), loop.queue(), loop.snaps, loop.totalLength(), loop.nextReadPosition());

        for (auto* sequencer : { static_cast<SliceSequencer*> (slicing.get()), static_cast<SliceSequencer*> (reversing.get()) })
        {
            sequencer->rebuildEvents();
            sequencer->getSnapModeParameter().getValue()->setFromInt (4);
            loop.loop.sequencers.push_back (sequencer);
        }

        // Index 1 is the second slice, so the loop plays a mixture of reversed and forward slices.
        reversing->getSlicesParameter().getValueList()->get (1)->setFromBool (true);
        resampler->setSliceContext (*reversing, globalReverse.getParameter());
        eq->getTypeParameter().getValue()->setFromString ("Low");
        eq->getSlopeParameter().getValue()->setFromString ("72dB");

        // The queue that takes what the rendering thread lets go is made at its first use; here
        // on the message thread, before anything renders.
        hrbControllableLib::DeferredReleaseQueue::getInstance();
    }

    static constexpr int blockSize = 512;

    // Has to stay the first member: the resampler's initialiser below already asks it for the
    // length and read position.
    vendril::test::LoopTestChain loop;
    juce::ReferenceCountedObjectPtr<SliceAwareResampler> resampler { new SliceAwareResampler (loop.totalLength(), loop.nextReadPosition()) };
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq { new ParamEqSource() };
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance { new InterpolatedBalanceSource() };
    hrbControllableHandle::BoolParamDefHandle reverse { *hrbControllableLib::ParameterTypes::boolType().createParameter ("reverse") };
    hrbControllableHandle::BoolParamDefHandle globalReverse { *hrbControllableLib::ParameterTypes::boolType().createParameter ("globalReverse") };
    juce::ReferenceCountedObjectPtr<ResamplingSliceSequencer> slicing;
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> reversing;
};

TEST_F (LoopStages, AThousandBlocksWithRampsRunningAndEventsFiringAllocateNothing)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<double> repeatTimes;
    // At most one time is added per block, so the vector never has to grow.
    repeatTimes.reserve (1000);
    std::size_t allocations = 0;
    int dspRequests = 0;
    float peak = 0.0f;

    // The lambda writes its results into locals captured by reference, and the expectations read
    // them after runOnWorker returns.
    vendril::test::runOnWorker ([&] {
        const vendril::test::ScopedDspMemory dspMemory;

        for (int block = 0; block < 1000; ++block)
        {
            // A fresh counter for each block covers the parameter changes as well as the
            // rendering.
            const vendril::test::ScopedAllocationCount counter;

            // Changes on the rendering thread, as automation and the slice sequencers make them.
            if (block % 7 == 0)
            {
                // Blocks 0, 7, 14 alternate in parity and so in value. The 7 * 512 = 3584 samples
                // between them leave room for a balance ramp to finish before the next starts.
                eq->getFrequencyParameter().getValue()->setFromDouble (block % 2 == 0 ? 300.0 : 8000.0);
                balance->getBalanceParameter().getValue()->setFromDouble (block % 2 == 0 ? 0.5 : -0.5);
            }

            if (block % 100 == 0)
                resampler->getRatioParameter().getValue()->setFromDouble (block % 200 == 0 ? 2.0 : 1.5);

            // Offset by 50 from the ratio changes, so the two never share a block: mode 1 at block
            // 50, ratio 1.5 at 100, mode 2 at 150, ratio 2.0 at 200.
            if (block % 100 == 50)
                resampler->getModeParameter().getValue()->setFromInt (block % 200 == 50 ? 1 : 2);

            loop.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            // Taken before the test's own bookkeeping below, which therefore stays out of the sum.
            allocations += counter.count();
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));

            // Stores a time only when it differs from the last one stored, so the size is one more
            // than the number of moves seen between blocks; a return to an earlier time counts
            // again.
            if (const double time = resampler->getRepeatEvent().getTime(); repeatTimes.empty() || repeatTimes.back() != time)
                repeatTimes.push_back (time);
        }

        dspRequests = dspMemory.requests();
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (dspRequests, 0);
    // Without these two checks, a chain that fired no events or rendered silence could pass the
    // allocation test.
    EXPECT_GT (repeatTimes.size(), 20u) << "slice starts and repeats moved the repeat event";
    EXPECT_GT (peak, 0.0f);
}
} // namespace
