#include "library/samples/VendrilSampleManager.h"
#include "player/loop/VendrilLoop.h"
#include "player/sequencing/SnapParameterFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using hrbControllableLib::ParameterTypes;

/** The engine as one loop sees it: a sample manager over a temporary cache folder, the snap
    factory and the tempos; no trigger synchronisation. */
class BenchEngine final : public LoopEngineServices
{
public:
    BenchEngine()
    {
        RenderCacheSettings settings;
        settings.folder = juce::File::createTempFile ("bench-cache");
        manager = std::make_unique<VendrilSampleManager> (nullptr, settings);

        for (auto* tempo : { masterBpm.get(), outputBpm.get() })
            tempo->getValue()->setFromDouble (120.0);
    }

    SnapParameterFactory& getSnapParameterFactory() override { return snaps; }
    hrbControllableAPI::Parameter& getMasterBpmParameter() override { return *masterBpm; }
    hrbControllableAPI::Parameter& getOutputBpmParameter() override { return *outputBpm; }
    VendrilSampleManager& getSampleManager() override { return *manager; }
    int getNumOutputBuses() const override { return 16; }
    int indexOfLoop (const VendrilLoop&) const override { return 0; }
    void trigger (int, bool, float) override {}
    void resyncLoops (VendrilLoop*, VendrilLoop*) override {}
    bool registerTrigger (VendrilLoop&, bool) override { return true; }

private:
    SnapParameterFactory snaps;
    hrbControllableAPI::ParameterDefPtr masterBpm { ParameterTypes::floatType().createParameter ("masterBpm") };
    hrbControllableAPI::ParameterDefPtr outputBpm { ParameterTypes::floatType().createParameter ("outputBpm") };
    std::unique_ptr<VendrilSampleManager> manager;
};

// One 512-sample block of a playing loop (a 2-second stereo sample), with every stage passing
// (ratio 1, no EQ, no balance) or with every stage at work: 16 gain slices, resampling at 1.5 in
// "Looped" mode with its repeat events, balance 0.3 and a 72 dB low-pass EQ.
void loopBlock512 (benchmark::State& state, bool stagesAtWork)
{
    BenchEngine engine;
    VendrilLoop::Ptr loop (new VendrilLoop (engine, VendrilLoop::engineMemorySize));
    loop->prepareToPlay (512, 44100.0);

    juce::AudioBuffer<float> sample (2, 88200);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sample.getNumSamples(); ++i)
            sample.setSample (c, i, 0.5f * std::sin (0.01f * static_cast<float> (i * (c + 1))));

    loop->getSampleSource().jobFinished (PreparedSample::create ("bench", nullptr, std::move (sample)), 0);
    auto& parameters = *loop->getControllable();

    if (stagesAtWork)
    {
        parameters.getParameter ("gain.snapMode")->getValue()->setFromInt (16);
        parameters.getParameter ("resamplingMode")->getValue()->setFromInt (2);
        parameters.getParameter ("resamplingRatio.xyMode")->getValue()->setFromDouble (1.5);
        parameters.getParameter ("balance.xyMode")->getValue()->setFromDouble (0.3);
        parameters.getParameter ("filterType")->getValue()->setFromString ("Low");
        parameters.getParameter ("filterSlope")->getValue()->setFromString ("72dB");
    }

    parameters.getParameter ("trigger")->getValue()->setFromBool (true);
    juce::AudioBuffer<float> block (2, 512);

    for (auto _ : state)
    {
        loop->forwardTriggerRequest();
        loop->getNextAudioBlock ({ &block, 0, 512 });
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * 512);
    loop->releaseResources();
}

BENCHMARK_CAPTURE (loopBlock512, passing, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (loopBlock512, stagesAtWork, true)->Unit (benchmark::kMicrosecond);
} // namespace
