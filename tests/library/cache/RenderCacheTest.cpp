/*
 * Pins down the render cache from the key to the folder limit: how keys are formed, the exact
 * bytes of a file, when a store writes or merely refreshes, how a lookup moves from pool to disk,
 * and what happens to damaged files and failed writes. Most file tests compare against one small
 * golden file written out byte by byte, or against variants of it with a single field changed. Two
 * manager subclasses replace the streams the cache opens, to hold a read or to make a write fail.
 * Files planted by the fixture carry an old modification time, so a refreshed one can be
 * recognised.
 */
#include "library/cache/CacheRemovalPlan.h"
#include "library/cache/RenderCacheFile.h"
#include "library/cache/SampleCacheKey.h"
#include "tests/library/support/SamplePoolSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
using namespace vendril::test;

// ---- Keys ----------------------------------------------------------------------------------------

TEST (SampleCacheKey, DecodedKeysAreTheUrlDigestAndRenderedKeysAddTheSettingsDigest)
{
    EXPECT_EQ (makeSampleCacheKey ({}, {}), "d41d8cd98f00b204e9800998ecf8427e");

    // MD5 over the UTF-8 bytes, not over any other encoding of the text.
    const auto url = juce::String (juce::CharPointer_UTF8 ("vendril:B\xc3\xa4nk \xc3\x9c/Loops/Stra\xc3\x9f"
                                                           "e 120.wav"));
    EXPECT_EQ (makeSampleCacheKey (url, {}), "746a1803d04297e4fe75d424d7eb1cd1");

    const auto rendered = makeSampleCacheKey (url, "pitch=1;stretch=2");
    // 32 hex digits for the url, a dash and 32 for the settings: 32 + 1 + 32 = 65. Without
    // settings the key is the first 32 characters alone.
    EXPECT_EQ (rendered.length(), 65);
    EXPECT_EQ (rendered[32], '-');
    EXPECT_TRUE (rendered.startsWith ("746a1803d04297e4fe75d424d7eb1cd1-"));
    EXPECT_TRUE (rendered.containsOnly ("0123456789abcdef-"));
    // The url is the same, so the difference has to come from the settings digest.
    EXPECT_NE (rendered, makeSampleCacheKey (url, "pitch=1;stretch=3"));
    EXPECT_TRUE (isRenderedSampleKey (rendered));
    EXPECT_FALSE (isRenderedSampleKey (makeSampleCacheKey (url, {})));
}

// ---- Files ---------------------------------------------------------------------------------------

const juce::String goldenKey = "0123456789abcdef0123456789abcdef-fedcba9876543210fedcba9876543210";

// Where the checksum and the audio of the golden file start (36 + 65 bytes of header).
constexpr size_t goldenChecksumOffset = 93;
// The checksum takes the 8 bytes just before the audio, hence 101 - 8 = 93 above.
constexpr size_t goldenAudioOffset = 101;

/** The file of goldenAudio under goldenKey, field by field: magic, version 2, key length 65, the
    key, 44100 Hz, 2 channels, 3 samples, the 64-bit FNV-1a of the words 2, 3 and the six sample
    bit patterns (computed apart from the product), then the samples. */
juce::MemoryBlock golden()
{
    const unsigned char head[] = { 'V', 'N', 'D', 'R', 'L', 'R', 'C', 'F', 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00 };
    const unsigned char tail[] = {
        0x44, 0xac, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xe2, 0xa0, 0x4c, 0x6a, 0x15, 0x40, 0x4b, 0xed,
        0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xbf
    };
    // 16 bytes of head, 65 of key and 44 of tail, 24 of them audio, make the 125 bytes that
    // withField takes as its default size.
    juce::MemoryBlock bytes (head, sizeof head);
    // The length is given, so the string's terminating zero stays out of the file.
    bytes.append (goldenKey.toRawUTF8(), 65);
    bytes.append (tail, sizeof tail);
    return bytes;
}

/** The file as the headerless first format held it: two records of (channels, samples, floats). */
juce::MemoryBlock firstFormat()
{
    const unsigned char record[] = { 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0,
                                     0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xbf };
    juce::MemoryBlock bytes (record, sizeof record);
    bytes.append (record, sizeof record);
    return bytes;
}

/** Two channels, three samples: (1, −2, 0.5) and (0.25, 0, −1). */
juce::AudioBuffer<float> goldenAudio()
{
    juce::AudioBuffer<float> audio (2, 3);
    // Every value is exact in binary floating point, so files and buffers can be compared without
    // a tolerance.
    const float values[2][3] = { { 1.0f, -2.0f, 0.5f }, { 0.25f, 0.0f, -1.0f } };
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 3; ++j)
            audio.setSample (c, j, values[c][j]);

    return audio;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    // Stays empty when the file cannot be read, so a comparison with golden() fails instead of
    // passing by accident.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// JUCE counts months from 0, so this is noon on the first of January. A whole second survives file
// systems that keep coarse times, which matters where a test compares it for equality.
const juce::Time longAgo (2020, 0, 1, 12, 0);

class RenderCache : public SamplePoolFixture
{
protected:
    /** A cache file under key holding the bytes, last used long ago. */
    juce::File putFile (const juce::String& key, const juce::MemoryBlock& bytes)
    {
        // A test may plant its file before any store has had reason to create the folder.
        cacheFolder().createDirectory();
        const auto file = cacheFolder().getChildFile (key + RenderCacheFile::extension);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        // Has to follow the write, which sets the time to now.
        file.setLastModificationTime (longAgo);
        return file;
    }

    bool isRecent (const juce::File& file) const
    {
        // A minute is ample for a slow test run and still far from longAgo, so a planted file
        // counts as recent once the manager has refreshed it.
        return file.getLastModificationTime() > juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    }
};

TEST_F (RenderCache, AStoredFileHoldsItsHeaderAndTheForwardAudioByteForByte)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    const auto sample = PreparedSample::create (goldenKey, &manager, goldenAudio());

    manager.storeInCache (sample, false);

    EXPECT_EQ (contentOf (manager.getCacheFile (goldenKey)), golden());
    EXPECT_EQ (RenderCacheFile::sizeFor (goldenKey, 2, 3), static_cast<juce::int64> (golden().getSize()));
    // Folders are counted too, so anything left beside the one cache file would show.
    EXPECT_EQ (cacheFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "the temporary file is gone";
}

TEST_F (RenderCache, DecodedAudioIsNeverWritten)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    // Empty settings give a key without the second digest, which marks the audio as decoded and
    // not rendered.
    const auto key = makeSampleCacheKey ("vendril:Bank/a.wav", {});
    const auto sample = PreparedSample::create (key, &manager, goldenAudio());

    // The ways a sample can reach the cache are tried in turn: a store with either value of the
    // flag, then saving the whole pool.
    manager.storeInCache (sample, false);
    manager.storeInCache (sample, true);
    manager.saveAllToCache();

    // Without this wait the checks below could pass simply because a queued save had not run yet.
    EXPECT_TRUE (waitFor ([&] { return manager.getPreparationThread().getNumQueuedJobs() == 0; }));
    EXPECT_FALSE (cacheFolder().getChildFile (key + RenderCacheFile::extension).exists());
    EXPECT_TRUE (listCacheFiles (cacheFolder()).empty());
}

TEST_F (RenderCache, SavingAgainWhileEarlierSavesWaitQueuesOnlyTheSamplesWithoutOne)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    auto& thread = manager.getPreparationThread();

    // The preparation thread is busy (a long render) while the host saves its project.
    juce::WaitableEvent started, finish;
    // Occupies the preparation thread until finish is signalled. It waits for started, so the job
    // is known to be running before any save is queued. The 10 second limit lets the thread go on
    // even if the test fails early.
    const auto holdThread = [&] {
        thread.addJob (new FunctionJob ([&] {
                           started.signal();
                           finish.wait (10000);
                       }),
                       false);
        ASSERT_TRUE (started.wait (5000));
    };
    holdThread();

    const auto first = PreparedSample::create (renderedKey (1), &manager, makeRamp (2, 64));
    const auto second = PreparedSample::create (renderedKey (2), &manager, makeRamp (2, 64, 5.0f));
    manager.saveAllToCache();
    // The running job counts as queued as well: 1 + 2 samples = 3.
    EXPECT_EQ (thread.getNumQueuedJobs(), 3) << "the running job and one save per sample";

    // Two more saves of the project; a third sample came in between.
    const auto third = PreparedSample::create (renderedKey (3), &manager, makeRamp (2, 64, 9.0f));
    manager.saveAllToCache();
    manager.saveAllToCache();
    // Two saves of three samples could have added six jobs. The first two samples still have one
    // waiting, so the count goes from 3 to 4.
    EXPECT_EQ (thread.getNumQueuedJobs(), 4) << "only the third sample's save joins the queue";

    finish.signal();
    ASSERT_TRUE (waitFor ([&] { return thread.getNumQueuedJobs() == 0; }));
    for (const auto* sample : { &first, &second, &third })
        EXPECT_TRUE (manager.getCacheFile ((*sample)->getKey()).existsAsFile());

    // Once those saves have run, the next save of the project queues every sample again.
    started.reset();
    finish.reset();
    holdThread();
    manager.saveAllToCache();
    // The held job and one save for each of the three samples, although their files already exist:
    // 1 + 3 = 4.
    EXPECT_EQ (thread.getNumQueuedJobs(), 4);
    finish.signal();
    // The held job refers to started and finish, which are destroyed before the manager, so the
    // queue has to be empty before the test ends.
    EXPECT_TRUE (waitFor ([&] { return thread.getNumQueuedJobs() == 0; }));
}

TEST_F (RenderCache, StoringOntoAMatchingFileOnlyRefreshesItsTimeAndAnyOtherIsRewritten)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    const auto sample = PreparedSample::create (goldenKey, &manager, goldenAudio());

    // The header matches the sample; a store that rewrote the file would bring the golden bytes
    // back (the damaged sample is found on reading, by its checksum).
    auto other = golden();
    // Byte 105, the lowest byte of the second sample. The header still describes the undamaged
    // audio, so key, shape, checksum and file size all match the sample being stored.
    other[goldenAudioOffset + 4] = 0x11;
    const auto file = putFile (goldenKey, other);
    manager.storeInCache (sample, false);
    // The damage is still there, which shows that the store left the content alone.
    EXPECT_EQ (contentOf (file), other);
    EXPECT_TRUE (isRecent (file));

    auto cut = golden();
    // 121 of 125 bytes: the header is right, but the file is too short for the shape it states.
    cut.setSize (golden().getSize() - 4);
    auto otherChecksum = golden();
    otherChecksum[goldenChecksumOffset] ^= 0x01;
    auto otherKey = golden();
    // Offset 16 is the first character of the key, which is '0' in the golden file.
    otherKey[16] = '1';
    for (const auto& stale : { cut, otherChecksum, otherKey, firstFormat() })
    {
        // Planted afresh for each variant, since the store before has put the golden bytes back.
        putFile (goldenKey, stale);
        manager.storeInCache (sample, false);
        EXPECT_EQ (contentOf (file), golden());
    }
}

TEST_F (RenderCache, FindingAListedKeyTouchesNoFileAndAnUnlistedOneLoadsAndListsIt)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    const auto listedKey = renderedKey (3);
    const auto listed = PreparedSample::create (listedKey, &manager, makeRamp (2, 10));
    // The file holds goldenKey and not listedKey, so it would be refused if it were opened. The
    // listed sample has to be found without looking at it.
    const auto listedFile = putFile (listedKey, golden());

    const auto found = manager.findSample (listedKey);
    EXPECT_EQ (found.sample, listed);
    EXPECT_TRUE (found.inPool);
    EXPECT_FALSE (found.loadedFromDisk);
    // A lookup that reads a file refreshes its time, so the old time shows that this one was left
    // alone.
    EXPECT_EQ (listedFile.getLastModificationTime(), longAgo);

    const auto diskKey = goldenKey;
    const auto diskFile = putFile (diskKey, golden());
    // The second argument says whether the cache folder counts. The sample is on disk but not yet
    // listed, so the two answers differ.
    EXPECT_FALSE (manager.isAvailable (diskKey, false));
    EXPECT_TRUE (manager.isAvailable (diskKey, true));

    const auto loaded = manager.findSample (diskKey);
    ASSERT_NE (loaded.sample, nullptr);
    EXPECT_TRUE (loaded.loadedFromDisk);
    EXPECT_FALSE (loaded.inPool);
    EXPECT_TRUE (sameAudio (loaded.sample->getForwardBuffer(), goldenAudio()));
    EXPECT_TRUE (isRecent (diskFile));
    EXPECT_TRUE (manager.isAvailable (diskKey, false));
    // The same object and not merely equal audio: loading has listed the sample, so the second
    // lookup is served from the pool.
    EXPECT_EQ (manager.findSample (diskKey).sample, loaded.sample);

    const auto missing = manager.findSample (renderedKey (5));
    EXPECT_EQ (missing.sample, nullptr);
    EXPECT_FALSE (missing.inPool || missing.loadedFromDisk);
}

/** Serves a file's bytes, but its first read waits until the test releases it. */
class HeldStream : public juce::InputStream
{
public:
    // Reads the whole file into memory at once, so later reads cannot depend on what happens to
    // the file on disk.
    HeldStream (const juce::File& file, juce::WaitableEvent& readStarted, juce::WaitableEvent& readReleased)
        : started (readStarted), released (readReleased), bytes (contentOf (file))
    {
    }

    int read (void* destination, int count) override
    {
        // Holds up the first read alone. The wait has a limit, so a test that stops early does not
        // block the reading thread for good.
        if (! waited)
        {
            waited = true;
            started.signal();
            released.wait (10000);
        }
        return data.read (destination, count);
    }
    juce::int64 getTotalLength() override { return data.getTotalLength(); }
    bool isExhausted() override { return data.isExhausted(); }
    juce::int64 getPosition() override { return data.getPosition(); }
    bool setPosition (juce::int64 position) override { return data.setPosition (position); }

private:
    juce::WaitableEvent &started, &released;
    juce::MemoryBlock bytes;
    // Reads straight from bytes without copying them, so bytes has to be declared, and thereby
    // built, first.
    juce::MemoryInputStream data { bytes, false };
    bool waited = false;
};

// Hands the cache a held stream in place of a plain file stream, so a test can stop a lookup in
// the middle of its read.
class ManagerWithSlowDisk : public VendrilSampleManager
{
public:
    using VendrilSampleManager::VendrilSampleManager;

    juce::WaitableEvent readStarted, readReleased;

protected:
    std::unique_ptr<juce::InputStream> openCacheInput (const juce::File& file) override
    {
        return std::make_unique<HeldStream> (file, readStarted, readReleased);
    }
};

TEST_F (RenderCache, AFileIsReadOutsideThePoolLockAndASampleListedMeanwhileWins)
{
    ManagerWithSlowDisk manager (nullptr, makeSettings());
    const auto key = goldenKey;
    putFile (key, golden());

    // Written by the reader thread, so it may be looked at only after the join below.
    SamplePoolManager::FindResult found;
    std::thread reader ([&] { found = manager.findSample (key); });
    // From here on the lookup has missed in the pool and is waiting inside its read.
    ASSERT_TRUE (manager.readStarted.wait (5000));

    // Listing a sample takes the pool lock: it must not wait for the read.
    PreparedSample::Ptr meanwhile;
    std::atomic<bool> listed { false };
    std::thread lister ([&] {
        meanwhile = PreparedSample::create (key, &manager, makeRamp (2, 3));
        listed = true;
    });
    // The 2 seconds are well below the 10 the held read may take. If the read held the pool lock,
    // listing could not finish in time and this would fail.
    EXPECT_TRUE (waitFor ([&] { return listed.load(); }, 2000)) << "listing waited for the read";

    manager.readReleased.signal();
    reader.join();
    lister.join();
    // After its read the lookup has to look in the pool again. It returns the sample listed
    // meanwhile and drops the audio from the file, so that one key does not get two samples.
    EXPECT_EQ (found.sample, meanwhile);
    EXPECT_TRUE (found.inPool);
    EXPECT_EQ (manager.getNumListedSamples(), 1);
}

// ---- Damaged files -------------------------------------------------------------------------------

struct DamagedFile
{
    const char* name;
    // A function and not the bytes themselves: it runs inside the test, so a failed expectation in
    // withSample is reported for the right case.
    std::function<juce::MemoryBlock()> make;
};

/** The golden file with a little-endian 32-bit field at offset set to value, of totalSize bytes. */
juce::MemoryBlock withField (size_t offset, juce::uint32 value, size_t totalSize = 125)
{
    auto bytes = golden();
    // Bytes added beyond the golden 125 are zeroed, which makes the enlarged files the same on
    // every run.
    bytes.setSize (totalSize, true);
    // Lowest byte first: 48000 is 0xBB80 and becomes 80 BB 00 00.
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char> ((value >> (8 * i)) & 0xff);
    return bytes;
}

juce::MemoryBlock withBitFlipped (size_t offset, int bit)
{
    auto bytes = golden();
    // Bit 0 is the lowest. Flipping bit 5 of the first byte turns 'V' (0x56) into 'v' (0x76).
    bytes[offset] = static_cast<char> (bytes[offset] ^ (1 << bit));
    return bytes;
}

/** A well-formed file, checksum included, whose audio holds value at channel 1, sample 1. */
juce::MemoryBlock withSample (float value)
{
    auto audio = goldenAudio();
    // Replaces a 0. The checksum is computed from the changed audio, so the file can be refused
    // only for the value itself.
    audio.setSample (1, 1, value);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (RenderCacheFile::write (out, goldenKey, audio, RenderCacheFile::digestOf (audio).checksum));
    return out.getMemoryBlock();
}

// Offsets of the golden file's fields.
constexpr size_t versionAt = 8, keyLengthAt = 12, keyAt = 16, rateAt = 81, channelsAt = 85, samplesAt = 89;

class DamagedCacheFile : public RenderCache, public ::testing::WithParamInterface<DamagedFile>
{
};

TEST_P (DamagedCacheFile, CountsAsMissingIsDeletedAndLoggedWithoutAHugeAllocation)
{
    VendrilSampleManager manager (nullptr, makeSettings());
    const auto file = putFile (goldenKey, GetParam().make());
    // Has to exist before the lookup, whose warning it collects.
    const LogCapture capture;

    SamplePoolManager::FindResult found;
    {
        // Counts during the lookup alone. A header may claim 0x7FFFFFFF samples, about 17 GB for
        // two channels of floats, so the claim has to be checked against the real file size before
        // memory is taken for it. The limit here is 1 MiB.
        const ScopedAllocationCount allocations;
        found = manager.findSample (goldenKey);
        EXPECT_LT (allocations.bytes(), 1u << 20);
    }

    EXPECT_EQ (found.sample, nullptr);
    EXPECT_FALSE (found.loadedFromDisk);
    EXPECT_FALSE (file.exists());
    // One damaged file gives one warning, not one for each check it fails.
    EXPECT_EQ (capture.linesOf ("SamplePoolManager", "WARN ").size(), 1);
    EXPECT_EQ (manager.getNumListedSamples(), 0);
}

// Where a count is the point, the file length is made to agree with it: ZeroSamples is cut to the
// 101 bytes of header, and NineChannels is enlarged to 101 + 9 * 3 * 4 = 209 bytes. The length is
// then no reason to refuse them. The cut files end at different places: in the magic (6), in the
// key (40) and in the audio (110).
INSTANTIATE_TEST_SUITE_P (
    Files, DamagedCacheFile,
    ::testing::Values (
        DamagedFile { "CutShort", [] { auto bytes = golden(); bytes.setSize (110); return bytes; } },
        DamagedFile { "CutInTheKey", [] { auto bytes = golden(); bytes.setSize (40); return bytes; } },
        DamagedFile { "MagicOnly", [] { auto bytes = golden(); bytes.setSize (6); return bytes; } },
        DamagedFile { "ExtraBytes", [] { auto bytes = golden(); bytes.append ("\0\0\0\0", 4); return bytes; } },
        DamagedFile { "Garbage", [] { const auto text = juce::String::repeatedString ("no cache file, only text. ", 5); return juce::MemoryBlock (text.toRawUTF8(), 125); } },
        DamagedFile { "FirstFormat", [] { return firstFormat(); } },
        DamagedFile { "OtherMagic", [] { return withBitFlipped (0, 5); } },
        DamagedFile { "OtherVersion", [] { return withField (versionAt, 3); } },
        DamagedFile { "KeyLengthZero", [] { return withField (keyLengthAt, 0); } },
        DamagedFile { "KeyLengthHuge", [] { return withField (keyLengthAt, 0x7FFFFFFF); } },
        DamagedFile { "KeyOfAnotherSample", [] { return withBitFlipped (keyAt + 64, 0); } },
        DamagedFile { "OtherRate", [] { return withField (rateAt, 48000); } },
        DamagedFile { "NegativeChannels", [] { return withField (channelsAt, static_cast<juce::uint32> (-2)); } },
        DamagedFile { "NegativeSamples", [] { return withField (samplesAt, static_cast<juce::uint32> (-3)); } },
        DamagedFile { "ZeroSamples", [] { return withField (samplesAt, 0, 101); } },
        DamagedFile { "HugeChannelCount", [] { return withField (channelsAt, 0x7FFFFFFF); } },
        DamagedFile { "HugeSampleCount", [] { return withField (samplesAt, 0x7FFFFFFF); } },
        DamagedFile { "NineChannels", [] { return withField (channelsAt, 9, 101 + 9 * 3 * 4); } },
        // The same 24 bytes of audio, shaped otherwise: only the checksum, which covers the shape, tells.
        DamagedFile { "SixSamplesOfOneChannel", [] { auto bytes = withField (channelsAt, 1); bytes[samplesAt] = 6; return bytes; } },
        DamagedFile { "FlippedSampleBit", [] { return withBitFlipped (goldenAudioOffset + 13, 2); } },
        DamagedFile { "FlippedSignBit", [] { return withBitFlipped (goldenAudioOffset + 23, 7); } },
        DamagedFile { "FlippedChecksumBit", [] { return withBitFlipped (goldenChecksumOffset + 7, 7); } },
        DamagedFile { "NaNWithItsChecksum", [] { return withSample (std::numeric_limits<float>::quiet_NaN()); } },
        DamagedFile { "InfinityWithItsChecksum", [] { return withSample (std::numeric_limits<float>::infinity()); } },
        DamagedFile { "MinusInfinityWithItsChecksum", [] { return withSample (-std::numeric_limits<float>::infinity()); } }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

// ---- Writing -------------------------------------------------------------------------------------

/** Takes 1 KiB, then fails every write. */
class FailingStream : public juce::OutputStream
{
public:
    explicit FailingStream (const juce::File& file) : out (file) {}

    bool write (const void* data, size_t size) override
    {
        // A write that would take the total past 1024 bytes is refused whole, and written keeps
        // its value. What was accepted before it stays in the file, as on a disk that fills up.
        if (written + size > 1024)
            return false;
        written += size;
        return out.write (data, size);
    }
    void flush() override { out.flush(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (written); }

private:
    juce::FileOutputStream out;
    size_t written = 0;
};

class ManagerWithFailingDisk : public VendrilSampleManager
{
public:
    using VendrilSampleManager::VendrilSampleManager;

protected:
    // Called for the file a store writes to, so the failure happens after the output has been
    // opened.
    std::unique_ptr<juce::OutputStream> openCacheOutput (const juce::File& file) override
    {
        return std::make_unique<FailingStream> (file);
    }
};

TEST_F (RenderCache, AWriteThatFailsHalfWayLeavesNoFileUnderTheKey)
{
    ManagerWithFailingDisk manager (nullptr, makeSettings());
    const auto key = renderedKey (7);
    // Needs 36 + 65 + 2 * 1000 * 4 = 8101 bytes, far more than the stream accepts.
    const auto sample = PreparedSample::create (key, &manager, makeRamp (2, 1000));

    manager.storeInCache (sample, false);

    // A shortened file under the key would be taken for a rendering by later lookups, so the name
    // must stay free.
    EXPECT_FALSE (manager.getCacheFile (key).exists());
    EXPECT_EQ (cacheFolder().getNumberOfChildFiles (juce::File::findFiles), 0) << "no temporary file is left";
}

TEST_F (RenderCache, StoresKeepTheFolderUnderItsLimitByDroppingTheOldestFiles)
{
    constexpr int samples = 2000, fileBytes = 8101; // one channel: 36 + 65 + 4 × 2000 bytes per file
    auto settings = makeSettings();
    // Room for exactly eight files, 64808 bytes. The ninth store is the first that has to drop
    // one.
    settings.maxCacheBytes = 8 * fileBytes;
    VendrilSampleManager manager (nullptr, settings);

    std::vector<juce::File> stored;
    for (int i = 0; i < 20; ++i)
    {
        const auto sample = PreparedSample::create (renderedKey (100 + i), &manager, makeRamp (1, samples, static_cast<float> (i)));
        manager.storeInCache (sample, false);
        stored.push_back (manager.getCacheFile (sample->getKey()));
        ASSERT_EQ (stored.back().getSize(), fileBytes);
        // One second apart in the order of storing. Files written within the same tick of the
        // clock would otherwise have no clear oldest.
        stored.back().setLastModificationTime (longAgo + juce::RelativeTime::seconds (i));

        juce::uint64 total = 0;
        for (const auto& file : listCacheFiles (cacheFolder()))
            total += file.size;
        EXPECT_LE (total, 8u * fileBytes) << "after store " << i;
        // The eight newest stay: after store 10 these are files 3 to 10, and 0 to 2 are gone.
        for (int j = 0; j <= i; ++j)
            EXPECT_EQ (stored[(size_t) j].exists(), j > i - 8) << "file " << j << " after store " << i;
    }

    // 101 + 4 * 20000 = 80101 bytes, more than the whole limit. Dropping every other file would
    // still not make room, so the store has to give up before it removes anything.
    const auto big = PreparedSample::create (renderedKey (200), &manager, makeRamp (1, 20000));
    manager.storeInCache (big, false);
    EXPECT_FALSE (manager.getCacheFile (big->getKey()).exists()) << "a file above the limit is not written";
    EXPECT_TRUE (stored.back().exists()) << "and nothing was dropped for it";
}
} // namespace
