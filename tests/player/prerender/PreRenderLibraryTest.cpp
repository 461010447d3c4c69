/*
 * Follows one loop from a soundbank through its whole life: rendered on the preparation thread,
 * shared through the pool, stored in the cache file and read back by a second engine. A recording
 * factory counts the stretch engines made, and an unchanged count is the proof that nothing was
 * rendered again. Both engines use the same cache folder, and the first must have written its file
 * and become idle before the second is built.
 */
#include "library/cache/SampleCacheKey.h"
#include "player/sources/stretch/KelvaneEngineFactory.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/player/support/SampleLoopFixture.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
using namespace vendril::test;

/** The program's engines, noting the thread each is made on: the engines of a pre-render chain are
    made when its job prepares it. */
class RecordingEngineFactory final : public hrbControllableAudio::StretchEngineFactory
{
public:
    // Notes the thread, then passes the request on to the real factory, so the rendering is
    // genuine. The lock is released before the engine is made and guards just the list.
    int makeEngine (int mode, int blockSize, int channels, double sampleRate, std::unique_ptr<hrbControllableAudio::StretchEngine>& out) override
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            threads.push_back (juce::Thread::getCurrentThreadId());
        }
        return hrbControllableAudio::KelvaneEngineFactory::getInstance().makeEngine (mode, blockSize, channels, sampleRate, out);
    }

    std::vector<juce::Thread::ThreadID> madeOn() const
    {
        // Returns a copy made under the lock, because the preparation thread may add to the list
        // while the test reads it.
        const std::lock_guard<std::mutex> hold (lock);
        return threads;
    }

private:
    mutable std::mutex lock;
    std::vector<juce::Thread::ThreadID> threads;
};

/** A library holding the soundbank "Grooves" with one 120 BPM loop. */
class LibraryLoop : public LibraryFixture
{
protected:
    static constexpr int length = 22050;

    LibraryLoop()
    {
        // The channel number shifts the sine's phase, so left and right differ and a swap of
        // channels would be noticed.
        bank.getWriter().addFile ("Loops/Bass_120_Am.wav", vendril::tools::makeWavFile (length, [] (int c, int i) {
                                      return 0.4f * static_cast<float> (std::sin (0.05 * i + c));
                                  }));
        // EXPECT is used because ASSERT returns from the function and does not compile in a
        // constructor. The bank must be added before the library loads its soundbanks.
        EXPECT_EQ (add (bank), "");
        library->loadSoundbanks();
    }

    /** A sample manager over the library and the cache folder, with the master tempo 100. */
    std::unique_ptr<SampleEngineFixture> makeEngine()
    {
        // The folder belongs to the fixture and not to the engine, so a second engine finds the
        // files the first one stored.
        auto engine = std::make_unique<SampleEngineFixture> (library.get(), folder.getChildFile ("cache"));
        engine->masterBpm.set (100.0);
        return engine;
    }

    static bool settled (SampleLoopFixture& loop)
    {
        // Having a sample is not enough: the loop must also report that it is neither rendering
        // nor adjusting, otherwise the test could compare a state that is about to change.
        return loop.source->getPreparedSample() != nullptr && ! loop.read ("rendering") && ! loop.read ("adjusting");
    }

    const juce::String url = "vendril:Grooves/Loops/Bass_120_Am.wav";
    TestSoundbank bank { "Grooves" };
    // Shared by both engines in the test, so its count runs on from one to the other. As a fixture
    // member it outlives the loops that point to it.
    RecordingEngineFactory factory;
};

TEST_F (LibraryLoop, RendersOnThePreparationThreadThenFindsTheRenderingInThePoolAndInTheCache)
{
    juce::AudioBuffer<float> rendering;
    juce::String key;
    {
        auto engine = makeEngine();
        SampleLoopFixture first (*engine, &factory);
        first.setParameter ("fileName", url);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return settled (first); }, 30000));

        auto sample = first.source->getPreparedSample();
        // Built from the URL and the settings the loop has after settling; the same key must later
        // name the cache file.
        key = makeSampleCacheKey (url, first.source->getPreRenderChain().describeRenderSettings());
        EXPECT_EQ (sample->getKey(), key);
        // A 120 BPM loop at a master tempo of 100 is stretched by 120 / 100 = 1.2, so its 22050
        // frames become 26460.
        EXPECT_DOUBLE_EQ (first.read ("stretchFactor"), 1.2);
        ASSERT_EQ (sample->getForwardBuffer().getNumSamples(), static_cast<int> (std::lround (length * 1.2)));
        EXPECT_EQ (first.read ("totalLength"), sample->getForwardBuffer().getNumSamples());
        ASSERT_FALSE (factory.madeOn().empty());
        for (const auto thread : factory.madeOn())
            EXPECT_EQ (thread, engine->manager->getPreparationThread().getThreadId());

        // The loop plays the rendered buffer from its start.
        first.render (SampleLoopFixture::blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < SampleLoopFixture::blockSize; ++i)
                ASSERT_FLOAT_EQ (first.output.getSample (c, i), sample->getForwardBuffer().getSample (c, i)) << c << " " << i;
        // A deep copy is needed, because the sample itself is let go below and this engine is gone
        // when the cached version is compared.
        rendering.makeCopyOf (sample->getForwardBuffer());

        // A second loop asking for the same finds it in the pool.
        const auto engines = factory.madeOn().size();
        SampleLoopFixture second (*engine, &factory);
        second.setParameter ("fileName", url);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return settled (second); }, 30000));
        // Compares pointers: the second loop must hold the very same object, not an equal copy.
        EXPECT_EQ (second.source->getPreparedSample(), sample);
        EXPECT_EQ (factory.madeOn().size(), engines) << "nothing rendered again";

        // Cleared, the last holder's release job stores the rendering in the cache.
        sample = nullptr;
        // The test's own reference is dropped first and then both loops are cleared. While one
        // holder remained, the sample would not be stored.
        first.setParameter ("fileName", "");
        second.setParameter ("fileName", "");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->manager->getCacheFile (key).existsAsFile(); }, 10000));
        ASSERT_TRUE (engine->waitUntilIdle());
    }

    // A new engine starts with an empty pool, so the rendering can come just from the cache
    // folder.
    auto engine = makeEngine();
    SampleLoopFixture loop (*engine, &factory);
    const auto engines = factory.madeOn().size();
    loop.setParameter ("fileName", url);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return settled (loop); }, 30000));
    EXPECT_EQ (factory.madeOn().size(), engines) << "read from the cache file, not rendered";
    const auto sample = loop.source->getPreparedSample();
    EXPECT_EQ (sample->getKey(), key);
    // Must hold before the memcmp, which reads this many samples from both buffers.
    ASSERT_EQ (sample->getForwardBuffer().getNumSamples(), rendering.getNumSamples());
    // Compares bytes instead of using a tolerance: the cache has to give the floats back exactly.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (sample->getForwardBuffer().getReadPointer (c), rendering.getReadPointer (c), sizeof (float) * (size_t) rendering.getNumSamples()), 0);
    EXPECT_TRUE (engine->waitUntilIdle());
}
} // namespace
