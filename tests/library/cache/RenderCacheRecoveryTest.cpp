/*
 * Checks that a damaged render cache file is refused, deleted and replaced by a fresh rendering
 * that sounds the same, and that an intact one is played as it is. Each test first renders a loop
 * through the sample manager, stores the result and waits until the pool lists nothing, so that
 * the next request has to go to the file. It then requests the loop again. The job's render
 * counter tells the two paths apart: 0 means the file was used, 1 that it was refused.
 */
#include "library/cache/RenderCacheFile.h"
#include "library/cache/SampleCacheKey.h"
#include "tests/library/support/SamplePoolSupport.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <sys/stat.h>

namespace
{
using namespace vendril::test;

// Goes into the key the job looks up and into the key keyOf builds, so both name the same cache
// file. Being non-empty, it also makes the key one of a rendering.
const juce::String recoverySettings = "stretch=1.5;gain=0.5";

/** Renders like the loop's pre-render job: it first looks its rendering up in the pool and the
    render cache (findSample), and only when that finds nothing renders the installed sample (here
    at half its level, stretched to 1.5 times its length by repeating samples) and lists it. */
class HalvingRenderJob : public SampleRenderJob
{
public:
    explicit HalvingRenderJob (SamplePreparationCallback* requester) : SampleRenderJob (requester) {}

    juce::String describeRenderSettings() override { return recoverySettings; }

    void installPreparedSample (const juce::String& url, PreparedSample::Ptr sample, int, const juce::String&) override
    {
        // Nothing is rendered here. The sample is held until run, which needs the url for the key
        // and the source for the audio.
        sourceUrl = url;
        source = std::move (sample);
    }

    int run (SamplePoolManager& pool) override
    {
        if (source == nullptr)
            return SampleJobResult::notFound;

        const auto key = makeSampleCacheKey (sourceUrl, recoverySettings);
        preparedSample = pool.findSample (key).sample;
        if (preparedSample == nullptr)
        {
            const auto& in = source->getForwardBuffer();
            // Integer arithmetic: the 1500 samples of a test loop become 1500 * 3 / 2 = 2250.
            // Reading at i * 2 / 3 takes inputs 0, 0, 1, 2, 2, 3 and so on, and the last index,
            // 2249, reads input 1499, so the loop stays inside the source.
            juce::AudioBuffer<float> out (in.getNumChannels(), in.getNumSamples() * 3 / 2);
            for (int c = 0; c < out.getNumChannels(); ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    out.setSample (c, i, 0.5f * in.getSample (c, i * 2 / 3));
            preparedSample = PreparedSample::create (key, &pool, std::move (out));
            // Counted in this branch alone, so a rendering found in the pool or read from the
            // cache file leaves the counter at 0.
            ++renders;
        }
        // The job has no more use for the installed sample. Letting it go here keeps a finished
        // job from holding it in the pool, which renderAndCache later waits to see empty.
        source = nullptr;
        return SampleJobResult::done;
    }

    // Atomic because the preparation thread counts while the test thread reads.
    std::atomic<int> renders { 0 };

private:
    juce::String sourceUrl;
    PreparedSample::Ptr source;
};

class RenderCacheRecovery : public SamplePoolFixture
{
protected:
    RenderCacheRecovery()
    {
        for (int loop = 0; loop < 2; ++loop)
        {
            // The loops differ in frequency and the channels by a shift of 7 samples, so mixing up
            // either changes the audio. Their length is the same, which gives both renderings
            // cache files of equal size, as the swap case requires.
            const auto wav = vendril::tools::makeWavFile (
                1500, [loop] (int c, int i) { return 0.4f * std::sin (0.01f * (loop + 1) * (i + 7 * c)); }, 44100.0, 2, 24);
            loopFile (loop).replaceWithData (wav.getData(), wav.getSize());
        }
    }

    ~RenderCacheRecovery() override
    {
        // The samples the callback heard of must go before their pool.
        manager.getPreparationThread().stop();
        // The thread is stopped before this, since a job still running could hand the callback
        // another sample after it was cleared.
        callback.clear();
    }

    juce::File loopFile (int loop) const { return folder.getChildFile ("loop" + juce::String (loop) + ".wav"); }
    juce::String keyOf (int loop) const { return makeSampleCacheKey (loopFile (loop).getFullPathName(), recoverySettings); }

    /** Requests the loop's rendering as a loop does and waits for it; the job tells whether it
        rendered. */
    PreparedSample::Ptr play (int loop, int& renders)
    {
        // Drops what an earlier request left behind, so that calls[0] below belongs to this one.
        callback.clear();
        // The counted pointer keeps the job alive after the queue has let go of it, so its counter
        // can still be read.
        const juce::ReferenceCountedObjectPtr<HalvingRenderJob> job (new HalvingRenderJob (&callback));
        manager.requestSample (loopFile (loop).getFullPathName(), job, nullptr);
        EXPECT_TRUE (waitFor ([&] { return ! callback.getCalls().empty(); }));
        // The callback can be called while the job still counts as queued. Waiting for the count
        // to reach zero as well means the job has finished before its counter is read.
        EXPECT_TRUE (waitFor ([&] { return manager.getPreparationThread().getNumQueuedJobs() == 0; }));
        renders = job->renders;
        // A copy, taken before the callback is cleared. After that the returned pointer is what
        // keeps the sample, and a request that timed out gives null.
        const auto calls = callback.getCalls();
        callback.clear();
        return calls.empty() ? nullptr : calls[0].sample;
    }

    /** Renders the loop, writes its cache file as the release of its last holder does, lets every
        sample go and returns the rendered audio. */
    juce::AudioBuffer<float> renderAndCache (int loop)
    {
        int renders = 0;
        auto sample = play (loop, renders);
        // The function returns a value, so the fatal ASSERT macros cannot be used here. A null
        // sample is handled by hand below.
        EXPECT_EQ (renders, 1);
        if (sample == nullptr)
            return {};

        juce::AudioBuffer<float> audio;
        // A deep copy, because the sample itself has to go before the file can be read back.
        audio.makeCopyOf (sample->getForwardBuffer());
        manager.storeInCache (std::move (sample), false);
        // Checked without waiting: with false as its second argument, storeInCache has written the
        // file by the time it returns.
        EXPECT_TRUE (manager.getCacheFile (keyOf (loop)).existsAsFile());
        EXPECT_TRUE (waitFor ([&] { return manager.getNumListedSamples() == 0; })) << "so the next request reads the file";
        return audio;
    }

    // Declared before the manager and so destroyed after it. Samples still held here would outlive
    // their pool, which is why the destructor empties it.
    RecordingCallback callback;
    VendrilSampleManager manager { nullptr, makeSettings() };
};

/** Overwrites the file's bytes from offset on with the given bytes. */
void overwrite (const juce::File& file, size_t offset, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    // copyFrom clips at the end of the block, so the file keeps its length whatever is passed.
    content.copyFrom (bytes.getData(), static_cast<int> (offset), bytes.getSize());
    file.replaceWithData (content.getData(), content.getSize());
}

/** Rewrites the file as a well-formed one, checksum included, with value in every sample. */
void fillWithItsChecksum (const juce::File& file, const juce::String& key, float value)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    // sizeFor with no audio is the size of the header, and 8 is one float for each of two
    // channels. For a test loop: (18101 - 101) / 8 = 2250 samples.
    const int samples = static_cast<int> ((content.getSize() - RenderCacheFile::sizeFor (key, 0, 0)) / 8);
    juce::AudioBuffer<float> audio (2, samples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, samples);

    // A FileOutputStream on an existing file starts at its end, so without the delete the new
    // content would be appended to the old.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (RenderCacheFile::write (out, key, audio, RenderCacheFile::digestOf (audio).checksum));
}

// One way of spoiling the file of loop 0. apply gets that file, its key and the file of loop 1,
// and leaves the damaged state on disk.
struct CacheDamage
{
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // characters GoogleTest accepts there.
    const char* name;
    std::function<void (const juce::File& file, const juce::String& key, const juce::File& otherLoopsFile)> apply;
};

class DamagedRendering : public RenderCacheRecovery, public ::testing::WithParamInterface<CacheDamage>
{
};

TEST_P (DamagedRendering, IsRefusedDeletedAndRenderedAgainToTheCleanRunsAudio)
{
    const auto clean = renderAndCache (0);
    // Gives the swap case a second file to take, and the check at the end an intact one to play.
    renderAndCache (1);
    const auto file = manager.getCacheFile (keyOf (0));
    GetParam().apply (file, keyOf (0), manager.getCacheFile (keyOf (1)));

    int renders = 0;
    const auto played = play (0, renders);

    ASSERT_NE (played, nullptr);
    EXPECT_TRUE (sameAudio (played->getForwardBuffer(), clean));
    EXPECT_EQ (renders, 1) << "rendered again";
    // Tests exists() and not existsAsFile(), since the FIFO and the folder have to go too. While
    // played is held, the new rendering has not been written back under this name.
    EXPECT_FALSE (file.exists()) << "the refused file is gone";

    // The next loop's intact file is still played from the cache.
    const auto other = manager.getCacheFile (keyOf (1));
    // The swap case has moved this file away, so there is nothing left to play for it.
    if (other.existsAsFile())
    {
        EXPECT_NE (play (1, renders), nullptr);
        EXPECT_EQ (renders, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Damage, DamagedRendering,
    ::testing::Values (
        CacheDamage { "FlippedSampleBit", [] (const juce::File& file, const juce::String&, const juce::File&) {
                         juce::MemoryBlock content;
                         file.loadFileAsData (content);
                         // The middle of the 18101 bytes is byte 9050, well past the 101 bytes of
                         // header. The bit lies in the low part of a float, so the sample stays
                         // finite and close to its old value, and it takes the checksum to notice.
                         content[content.getSize() / 2] ^= 0x10;
                         file.replaceWithData (content.getData(), content.getSize()); } },
        CacheDamage { "FlippedKeyBit", [] (const juce::File& file, const juce::String&, const juce::File&) {
                         juce::MemoryBlock content;
                         file.loadFileAsData (content);
                         // The key starts at byte 16, so this changes its fifth character and
                         // leaves the lengths and the audio as they were.
                         content[20] ^= 0x01;
                         file.replaceWithData (content.getData(), content.getSize()); } },
        // The other loop's file (same length, same settings) renamed to this loop's name.
        CacheDamage { "SwappedWithAnotherLoopsFile", [] (const juce::File& file, const juce::String&, const juce::File& other) {
                         // With equal sizes and a checksum that fits its audio, the key inside the
                         // file is what gives the swap away.
                         ASSERT_EQ (file.getSize(), other.getSize());
                         ASSERT_TRUE (other.moveFileTo (file)); } },
        CacheDamage { "NaNWithItsChecksum", [] (const juce::File& file, const juce::String& key, const juce::File&) { fillWithItsChecksum (file, key, std::numeric_limits<float>::quiet_NaN()); } },
        CacheDamage { "InfinityWithItsChecksum", [] (const juce::File& file, const juce::String& key, const juce::File&) { fillWithItsChecksum (file, key, std::numeric_limits<float>::infinity()); } },
        CacheDamage { "SamplesOverwrittenWith1e30", [] (const juce::File& file, const juce::String& key, const juce::File&) {
                         // 1e30 is finite, so a check for NaN and infinity lets it pass. The 64
                         // floats replace the first 256 bytes of audio, while the stored checksum
                         // stays that of the old samples.
                         std::vector<float> huge (64, 1e30f);
                         overwrite (file, static_cast<size_t> (RenderCacheFile::sizeFor (key, 0, 0)), { huge.data(), huge.size() * sizeof (float) }); } },
        CacheDamage { "RandomBytes", [] (const juce::File& file, const juce::String&, const juce::File&) {
                         constexpr unsigned seed = 64;
                         SCOPED_TRACE (seed);
                         std::mt19937 random (seed);
                         // As long as the real file, so the length alone does not give it away.
                         // The fixed seed produces the same bytes on every run.
                         juce::MemoryBlock content (static_cast<size_t> (file.getSize()));
                         for (size_t i = 0; i < content.getSize(); ++i)
                             content[i] = static_cast<char> (random());
                         file.replaceWithData (content.getData(), content.getSize()); } },
        CacheDamage { "TruncatedToHalf", [] (const juce::File& file, const juce::String&, const juce::File&) {
                         juce::MemoryBlock content;
                         file.loadFileAsData (content);
                         file.replaceWithData (content.getData(), content.getSize() / 2); } },
        CacheDamage { "Empty", [] (const juce::File& file, const juce::String&, const juce::File&) { file.replaceWithData (nullptr, 0); } },
        // Opening a FIFO that has no writer waits for one, for good.
        CacheDamage { "Fifo", [] (const juce::File& file, const juce::String&, const juce::File&) {
                         // mkfifo fails on a name that is taken, so the regular file has to go
                         // first.
                         file.deleteFile();
                         ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0); } },
        CacheDamage { "Folder", [] (const juce::File& file, const juce::String&, const juce::File&) {
                         file.deleteFile();
                         ASSERT_TRUE (file.createDirectory().wasOk()); } }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (RenderCacheRecovery, AnIntactFileIsPlayedWithoutRenderingAndKept)
{
    // The counterpart of the damage cases: a cache that refused every file would pass those, but
    // fail here.
    const auto clean = renderAndCache (0);

    int renders = 0;
    const auto played = play (0, renders);

    ASSERT_NE (played, nullptr);
    EXPECT_TRUE (sameAudio (played->getForwardBuffer(), clean));
    EXPECT_EQ (renders, 0);
    EXPECT_TRUE (manager.getCacheFile (keyOf (0)).existsAsFile());
}
} // namespace
