/*
 * Checks a parameter that looks up its target through a provider each time it is read, so that it
 * follows the provider from one loop's gain to the other's. Tests move the provider by storing a
 * pointer in an atomic, then read the parameter on the test's own thread or on others. The thread
 * matters: a read anywhere changes the target, but listeners move along only with a read on the
 * message thread.
 */
#include "framework/lib/forwarding/DynamicDelegatingParameter.h"
#include "framework/lib/parameters/BasicControllable.h"
#include "framework/lib/parameters/ParameterTypes.h"
#include "tests/framework/support/RecordingListener.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::BasicControllable;
using hrbControllableLib::DynamicDelegatingParameter;
using hrbControllableLib::ParameterTypes;
using vendril::test::RecordingListener;

/** Yields whichever controllable a test (on any thread) last chose. */
struct AtomicProvider final : public DynamicDelegatingParameter::ControllableProvider
{
    int getValue (ParameterValue*, Controllable*& value) override
    {
        // Loaded atomically because reader threads call this while the test's thread stores
        // another target.
        value = current.load();
        return 0;
    }

    std::atomic<Controllable*> current { nullptr };
};

/** Two loops with a "gain" each (0.25 and 0.75) behind an edited-loop parameter. */
class DynamicDelegationThreads : public ::testing::Test
{
protected:
    DynamicDelegationThreads()
    {
        // Both values are exact in binary floating point, so the tests can compare them with ==
        // and tell the loops apart.
        for (auto [loop, gain, value] : { std::tuple (a.get(), gainA.get(), 0.25), std::tuple (b.get(), gainB.get(), 0.75) })
        {
            loop->addParameter (gain);
            gain->getValue()->setFromDouble (value);
        }

        provider.current = a.get();
        edit = new DynamicDelegatingParameter ("editLoop.gain", "gain", provider);
    }

    juce::ReferenceCountedObjectPtr<BasicControllable> a { new BasicControllable() }, b { new BasicControllable() };
    ParameterDefPtr gainA = ParameterTypes::floatType().createParameter ("gain");
    ParameterDefPtr gainB = ParameterTypes::floatType().createParameter ("gain");
    // Declared before edit and so destroyed after it, which keeps the provider valid for as long
    // as the parameter refers to it.
    AtomicProvider provider;
    juce::ReferenceCountedObjectPtr<DynamicDelegatingParameter> edit;
};

TEST_F (DynamicDelegationThreads, ARebindOnARenderingThreadAllocatesNothing)
{
    // Each loop has been the target once, as after the user has edited both.
    provider.current = b.get();
    ASSERT_EQ (edit->getTarget(), gainB.get());
    provider.current = a.get();
    ASSERT_EQ (edit->getTarget(), gainA.get());

    std::size_t allocations = 0;
    // A plain array, so that storing the results allocates nothing within the counted span.
    double values[4] = {};

    std::thread renderer ([&] {
        // Created inside the thread, so the cost of starting the thread is not counted.
        const vendril::test::ScopedAllocationCount counter;

        for (int i = 0; i < 4; ++i)
        {
            // Every pass changes the target: passes 0 and 2 read 0.75 from b, passes 1 and 3 read
            // 0.25 from a.
            provider.current = (i % 2 == 0) ? b.get() : a.get();
            values[i] = edit->getValue()->getAsDouble();
        }

        allocations = counter.count();
    });
    renderer.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (std::vector<double> (values, values + 4), (std::vector<double> { 0.75, 0.25, 0.75, 0.25 }));
}

TEST_F (DynamicDelegationThreads, ARebindOffTheMessageThreadIsRegisteredAtTheNextReadThere)
{
    RecordingListener listener;
    edit->addListener (&listener, true);

    std::thread ([&] {
        provider.current = b.get();
        EXPECT_EQ (edit->getTarget(), gainB.get());
    }).join();

    // Not a mere repeat of the worker's check: this read on the test's thread is what moves the
    // listening from gainA to gainB.
    EXPECT_EQ (edit->getTarget(), gainB.get());
    // gainA held 0.25 and gainB 0.75, so 0.5 is a real change for both, and silence here cannot
    // come from an unchanged value.
    gainA->getValue()->setFromDouble (0.5);
    EXPECT_EQ (listener.count(), 0) << "the old target is no longer heard";
    gainB->getValue()->setFromDouble (0.5);
    EXPECT_EQ (listener.count(), 1);

    edit->removeListener (&listener, true);
}

TEST_F (DynamicDelegationThreads, TwoThreadsReadingWhileTheProviderMovesSeeOnlyWholeTargets)
{
    std::atomic<bool> stop { false };
    std::atomic<int> foreign { 0 };

    const auto read = [&] {
        while (! stop)
        {
            // The provider may move between this read and the next one, so target and value are
            // each checked against both loops and not against each other.
            auto* target = edit->getTarget();

            if (target != gainA.get() && target != gainB.get())
                ++foreign;

            if (const auto value = edit->getValue()->getAsDouble(); value != 0.25 && value != 0.75)
                ++foreign;
        }
    };

    std::thread first (read), second (read);

    for (int i = 0; i < 2000; ++i)
        provider.current = (i % 2 == 0) ? b.get() : a.get();

    // Must be set before the joins, as the readers loop until they see it.
    stop = true;
    first.join();
    second.join();

    EXPECT_EQ (foreign, 0);
    // The loop ended with i = 1999, which chose a, so choosing b makes this last read a rebind.
    provider.current = b.get();
    EXPECT_EQ (edit->getTarget(), gainB.get());
}
} // namespace
