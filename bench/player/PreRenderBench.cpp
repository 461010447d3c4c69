#include "framework/lib/parameters/BasicControllable.h"
#include "library/samples/SamplePoolManager.h"
#include "player/prerender/LoopSampleHost.h"
#include "player/prerender/VendrilLoopPreRenderJob.h"
#include "player/sequencing/SnapParameterFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using hrbControllableLib::ParameterTypes;

/** The loop's part of a pre-render: the tempo parameters the settings text names, and the
    chain's own parameters. */
class BenchLoop final : public LoopSampleHost
{
public:
    BenchLoop()
    {
        for (const char* name : { "sourceBpm", "relativeBpm" })
            parameters.addParameter (ParameterTypes::floatType().createParameter (name).get());
    }

    double getNextSnapTime (bool) override { return 0.0; }

    hrbControllableAPI::Parameter* findLoopParameter (const juce::String& name) override
    {
        if (auto* own = parameters.getParameter (name))
            return own;
        return chain != nullptr ? chain->getControllable()->getParameter (name) : nullptr;
    }

    hrbControllableLib::BasicControllable parameters;
    VendrilLoopPreRenderChain* chain = nullptr;
};

// The pre-render of a 4-bar stereo loop at 120 BPM (8 s, 352800 samples) at stretch 1.25 with the
// "Efficient V3" engine: preparing the chain, rendering 441000 samples in blocks of 1024 through
// the engine's 128-sample blocks, the fades and the new pooled sample.
void preRenderFourBarsEfficientV3 (benchmark::State& state)
{
    constexpr int length = 352800;
    const auto cacheFolder = juce::File::createTempFile ("bench-cache");
    RenderCacheSettings settings;
    settings.folder = cacheFolder;
    SamplePoolManager pool (settings);
    SnapParameterFactory snaps;
    auto masterBpm = ParameterTypes::floatType().createParameter ("masterBpm");
    masterBpm->getValue()->setFromDouble (96.0); // a 120 BPM loop at 96 BPM: stretch 1.25

    BenchLoop loop;
    VendrilLoopPreRenderChain::Ptr chain (new VendrilLoopPreRenderChain (loop, snaps, *masterBpm));
    loop.chain = chain.get();
    VendrilLoopPreRenderJob::Ptr job (new VendrilLoopPreRenderJob (nullptr, *chain));
    chain->getTimeStretchSource().getParameter ("kelvaneProcMode")->getValue()->setFromString ("Efficient V3");
    chain->getTimeStretchSource().getStretchFactorParameter().getValue()->setFromDouble (1.25);

    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * i / 44100.0)));
    const auto source = PreparedSample::create ("bench", nullptr, std::move (audio));

    for (auto _ : state)
    {
        job->installPreparedSample ("/bench/Bass_120_Am.wav", source, 0, {});
        const int result = job->run (pool);
        if (result != 0 || job->getPreparedSample() == nullptr)
        {
            state.SkipWithError ("the pre-render failed");
            break;
        }
        benchmark::DoNotOptimize (job->getPreparedSample()->getForwardBuffer().getReadPointer (0));
        // Dropped, the rendering leaves the pool, so the next run renders again.
        job->dropResult();
    }
    state.counters["loopSeconds"] = length / 44100.0;
    pool.getPreparationThread().stop();
    cacheFolder.deleteRecursively();
}
BENCHMARK (preRenderFourBarsEfficientV3)->Unit (benchmark::kMillisecond);
} // namespace
