#include "library/cache/SampleCacheKey.h"
#include "library/database/VendrilLibraryDatabase.h"
#include "library/samples/VendrilSampleManager.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/soundbank/SoundbankArchiveWriter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int seconds = 60;
const juce::String url44 = "vendril:Minute/tone44.wav";
const juce::String url48 = "vendril:Minute/tone48.wav";

juce::MemoryBlock minuteOfStereo (double rate)
{
    const int samples = static_cast<int> (seconds * rate);
    return vendril::tools::makeWavFile (
        samples, [rate] (int c, int i) {
            return static_cast<float> (0.5 * std::sin (6.283185307179586 * (440.0 + 110.0 * c) * i / rate));
        },
        rate, 2, 16);
}

/** A library with one soundbank of a minute of stereo at 44.1 and at 48 kHz, and a manager on it. */
struct MinuteLibrary
{
    MinuteLibrary()
    {
        vendril::tools::SoundbankArchiveWriter writer;
        writer.addInfoPlist ("Minute", "House", "1001-BENCH", "true");
        writer.addFile ("tone44.wav", minuteOfStereo (44100.0));
        writer.addFile ("tone48.wav", minuteOfStereo (48000.0));
        const auto archive = folder.getChildFile ("archives").getChildFile ("minute.vendril");
        archive.getParentDirectory().createDirectory();
        writer.writeTo (archive);
        std::atomic<double> progress { 0.0 };
        library->addSoundbank (archive, progress);
        library->loadSoundbanks();

        RenderCacheSettings settings;
        settings.folder = folder.getChildFile ("cache");
        manager = std::make_unique<VendrilSampleManager> (library.get(), settings);
    }

    vendril::test::TemporaryFolder folder;
    std::unique_ptr<VendrilLibraryDatabase> library = std::make_unique<VendrilLibraryDatabase> (folder.getChildFile ("data"));
    std::unique_ptr<VendrilSampleManager> manager;
};

MinuteLibrary& minuteLibrary()
{
    static MinuteLibrary instance;
    return instance;
}

// Decoding a minute of stereo from an archive, with both overviews (forward and reversed); the
// 48 kHz file is converted to 44.1 kHz on the way.
void decodeWithOverviews (benchmark::State& state)
{
    auto& manager = *minuteLibrary().manager;
    const auto& url = state.range (0) == 44100 ? url44 : url48;

    for (auto _ : state)
    {
        auto decoded = manager.decodeSample (url);
        if (decoded.result != SampleJobResult::done)
            state.SkipWithError (decoded.errorText.toRawUTF8());
        benchmark::DoNotOptimize (PreparedSample::create ("bench", nullptr, std::move (decoded.audio)));
    }
}
BENCHMARK (decodeWithOverviews)->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond)->Iterations (5);

PreparedSample::Ptr minuteSample (const juce::String& key, SamplePoolManager* pool)
{
    auto decoded = minuteLibrary().manager->decodeSample (url44);
    return PreparedSample::create (key, pool, std::move (decoded.audio));
}

// Finding a sample that is listed in the pool.
void poolHit (benchmark::State& state)
{
    auto& manager = *minuteLibrary().manager;
    const auto key = makeSampleCacheKey (url44, "pool hit");
    const auto held = minuteSample (key, &manager);

    for (auto _ : state)
        benchmark::DoNotOptimize (manager.findSample (key));
}
BENCHMARK (poolHit)->Unit (benchmark::kNanosecond);

// Finding a rendered minute of stereo that is only on disk: check, read, reverse overview, list.
void cacheFileHit (benchmark::State& state)
{
    auto& manager = *minuteLibrary().manager;
    const auto key = makeSampleCacheKey (url44, "cache file hit");
    manager.storeInCache (minuteSample (key, &manager), false);

    for (auto _ : state)
    {
        auto found = manager.findSample (key);
        if (! found.loadedFromDisk)
            state.SkipWithError ("not loaded from the cache file");
        benchmark::DoNotOptimize (found.sample);
    }
}
BENCHMARK (cacheFileHit)->Unit (benchmark::kMillisecond)->Iterations (10);

/** A render job that only notes when it starts. */
class NoteStartJob : public SampleRenderJob
{
public:
    juce::String describeRenderSettings() override { return "miss"; }
    void installPreparedSample (const juce::String&, PreparedSample::Ptr, int, const juce::String&) override {}
    int run (SamplePoolManager&) override
    {
        started = true;
        return SampleJobResult::done;
    }

    std::atomic<bool> started { false };
};

// A request that misses the pool and the cache, from the request until the render job starts:
// look-up, decoding of a minute of stereo, reversing, overviews, installing.
void missUpToTheRenderJob (benchmark::State& state)
{
    auto& manager = *minuteLibrary().manager;

    for (auto _ : state)
    {
        const juce::ReferenceCountedObjectPtr<NoteStartJob> job (new NoteStartJob());
        manager.requestSample (url44, job, nullptr);
        while (! job->started)
            juce::Thread::sleep (1);
        state.PauseTiming();
        while (manager.getPreparationThread().getNumQueuedJobs() > 0)
            juce::Thread::sleep (1);
        state.ResumeTiming();
    }
}
BENCHMARK (missUpToTheRenderJob)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

// Storing a small rendering into a cache folder of 1,000 files: the store lists the folder to
// keep it under its limit, so this is the price of that listing plus one small write.
void storeIntoAFolderOfAThousandFiles (benchmark::State& state)
{
    const vendril::test::TemporaryFolder folder;
    RenderCacheSettings settings;
    settings.folder = folder.getChildFile ("cache");
    VendrilSampleManager manager (nullptr, settings);
    settings.folder.createDirectory();
    for (int i = 0; i < 1000; ++i)
        settings.folder.getChildFile (makeSampleCacheKey ("file" + juce::String (i), "old") + ".rawsample").replaceWithText ("x");

    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    const auto sample = PreparedSample::create (makeSampleCacheKey ("new", "store"), &manager, audio);
    const auto file = manager.getCacheFile (sample->getKey());

    for (auto _ : state)
    {
        manager.storeInCache (sample, false);
        state.PauseTiming();
        file.deleteFile();
        state.ResumeTiming();
    }
}
BENCHMARK (storeIntoAFolderOfAThousandFiles)->Unit (benchmark::kMicrosecond);
} // namespace
