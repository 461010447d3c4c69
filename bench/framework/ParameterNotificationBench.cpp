#include "framework/lib/parameters/ParameterTypes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace
{
using namespace hrbControllableAPI;
using hrbControllableLib::ParameterTypes;

struct CountingListener final : public ParameterChangeListener
{
    void parameterChanged (ParameterPtr) override { ++calls; }
    std::atomic<int> calls { 0 };
};

/** Makes another thread the message thread while it lives, so that the benchmark's own thread
    counts as an audio thread. */
class MessageThreadElsewhere
{
public:
    MessageThreadElsewhere()
    {
        std::thread ([] { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }).join();
    }

    ~MessageThreadElsewhere() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
};

// A value write with one synchronous listener, on the message thread.
void setWithSynchronousListener (benchmark::State& state)
{
    auto gain = ParameterTypes::floatType().createParameter ("gain");
    CountingListener listener;
    gain->addListener (&listener, true);
    double value = 0.0;

    for (auto _ : state)
        gain->getValue()->setFromDouble (value += 1.0);

    gain->removeListener (&listener, true);
}
BENCHMARK (setWithSynchronousListener);

// A value write off the message thread with an asynchronous listener: the change is pushed into
// the type's queue. The queue is emptied outside the timing before it fills.
void setOffMessageThreadWithAsynchronousListener (benchmark::State& state)
{
    auto& type = ParameterTypes::floatType();
    auto gain = type.createParameter ("gain");
    CountingListener listener;
    gain->addListener (&listener, false);
    const MessageThreadElsewhere elsewhere;
    double value = 0.0;

    for (auto _ : state)
    {
        gain->getValue()->setFromDouble (value += 1.0);

        if (type.getNumQueued() > 60000)
        {
            state.PauseTiming();
            type.clearQueue();
            state.ResumeTiming();
        }
    }

    type.clearQueue();
    gain->removeListener (&listener, false);
}
BENCHMARK (setOffMessageThreadWithAsynchronousListener);
} // namespace
