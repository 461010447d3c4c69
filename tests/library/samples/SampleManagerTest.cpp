/*
 * Follows a sample URL through a VendrilSampleManager, from the request to its result, with WAV
 * bytes made in memory and packed into one soundbank. A rendering found in the pool or on disk
 * goes straight to the requester; otherwise the audio is decoded, installed in the render job and
 * that job is run, here a spy that records both steps. The work happens on the manager's
 * preparation thread, so SampleChain::request waits before a test reads the spy or the callbacks.
 * The shape tests at the end call SampleDecoder directly, to see oversized audio refused before
 * memory is taken for it.
 */
#include "library/cache/RenderCacheFile.h"
#include "library/cache/SampleCacheKey.h"
#include "tests/library/support/LibraryFixture.h"
#include "tests/library/support/SamplePoolSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tools/soundbank/WavFileMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <thread>

namespace
{
using namespace vendril::test;

constexpr double twoPi = 6.283185307179586;

// Gives channel 0 a sine of 440 Hz and channel 1 one of 550 Hz, so swapped channels would show.
// Index and rate enter as their quotient, the time in seconds, so calling it with 44100 predicts
// what audio made at 48000 must look like after conversion.
float tone (int channel, int index, double rate)
{
    return static_cast<float> (0.5 * std::sin (twoPi * (440.0 + 110.0 * channel) * index / rate));
}

// The rate goes both to tone and to makeWavFile, so the pitch stays the same whatever rate a test
// picks.
juce::MemoryBlock toneWav (int samples, double rate, int channels = 2, int bits = 16)
{
    return vendril::tools::makeWavFile (
        samples, [rate] (int c, int i) { return tone (c, i, rate); }, rate, channels, bits);
}

/** What JUCE's own WAV reader makes of the bytes. */
juce::AudioBuffer<float> readWav (const juce::MemoryBlock& bytes)
{
    juce::WavAudioFormat format;
    // The stream reads from bytes without copying them, which works because the reader is gone
    // before the function returns. The bytes must be a WAV that JUCE opens, since the reader is
    // used straight away.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** The WAV with a little-endian field of `width` bytes replaced, at offset bytes after the start
    of its chunk `chunk` ("fmt " or "data"). */
juce::MemoryBlock patched (juce::MemoryBlock bytes, const char* chunk, size_t offset, int width, juce::uint32 value)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    // The offset counts from the first letter of the chunk's name, so it includes the 4-byte name
    // and the 4-byte size: the size stands at 4 and the contents begin at 8. The name must occur
    // in the bytes; otherwise start would be the end of the block and the writes would land
    // outside it.
    const auto start = static_cast<size_t> (std::search (data, data + bytes.getSize(), chunk, chunk + 4) - data);
    // Lowest byte first: 0x80000000 with a width of 4 is written as 00 00 00 80.
    for (int i = 0; i < width; ++i)
        bytes[start + offset + (size_t) i] = static_cast<char> ((value >> (8 * i)) & 0xff);
    return bytes;
}

// Part of the key under which a rendering is looked up. A test that plants a rendering in the pool
// or on disk must build its key from this same text, or the request of the spy misses it.
const juce::String settingsText = "engine=Pro V3;stretch=1.25";

/** A library with one soundbank "Bank" of WAV files and other files, and a sample manager on it. */
class SampleChain : public LibraryFixture
{
protected:
    SampleChain()
    {
        bank.getWriter().addFile ("Loops/tone44.wav", wav44);
        bank.getWriter().addFile ("Loops/tone48.wav", wav48);
        bank.getWriter().addFile ("Loops/text.wav", juce::MemoryBlock ("not audio, only text", 20));
        // Offset 10 of the format chunk is the 16-bit channel count: 4 bytes of name, 4 of size
        // and 2 of format tag come before it.
        bank.getWriter().addFile ("Loops/noChannels.wav", patched (toneWav (64, 44100.0, 1), "fmt ", 10, 2, 0));
        bank.getWriter().addFile ("Loops/noFrames.wav", toneWav (0, 44100.0));
        // 8-bit mono whose data chunk claims 2^31 frames.
        bank.getWriter().addFile ("Loops/huge.wav", patched (toneWav (64, 44100.0, 1, 8), "data", 4, 4, 0x80000000u));
        bank.getWriter().addFile ("Loops/nine.wav", toneWav (64, 44100.0, 9));
        EXPECT_EQ (add (bank), "");
        // Comes after the bank has its files and was added, so that the vendril:Bank URLs of the
        // tests can be resolved.
        library->loadSoundbanks();
        // A FIFO and a folder with the names of WAV files: the extension must not be enough to get
        // them opened.
        EXPECT_EQ (mkfifo (folder.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0644), 0);
        EXPECT_TRUE (folder.getChildFile ("folder.wav").createDirectory().wasOk());

        RenderCacheSettings settings;
        settings.folder = folder.getChildFile ("cache");
        manager = std::make_unique<VendrilSampleManager> (library.get(), settings);
    }

    // The thread is stopped first, so that no job can add a call to the lists after they were
    // cleared. Without this body the manager, being the last member, would be destroyed before the
    // callbacks that still hold samples.
    ~SampleChain() override
    {
        // The samples the callbacks heard of must go before their pool.
        manager->getPreparationThread().stop();
        requester.clear();
        renderCallback.clear();
        manager.reset();
    }

    /** Requests the URL with a fresh spy and waits until the spy has run or the callback heard. */
    juce::ReferenceCountedObjectPtr<SpyRenderJob> request (const juce::String& url)
    {
        juce::ReferenceCountedObjectPtr<SpyRenderJob> spy (new SpyRenderJob (settingsText, &renderCallback));
        // The requester keeps its calls over several requests in one test, so an answer is
        // recognised by the growth of the count, not by the count being above zero.
        const auto before = requester.getCalls().size();
        manager->requestSample (url, spy, &requester);
        EXPECT_TRUE (waitFor ([&] { return spy->getRuns() > 0 || requester.getCalls().size() > before; }));
        // The run count can rise while the job is still in the queue. Waiting for the empty queue
        // as well lets a test look right away at what follows the run, such as the call to
        // renderCallback.
        EXPECT_TRUE (waitFor ([&] { return manager->getPreparationThread().getNumQueuedJobs() == 0; }));
        return spy;
    }

    // Kept as members because the tests compare what arrives with the bytes that went in. This one
    // is already at 44.1 kHz and needs no conversion; wav48 does, and has 24 bits.
    const juce::MemoryBlock wav44 = toneWav (3000, 44100.0);
    const juce::MemoryBlock wav48 = toneWav (4800, 48000.0, 2, 24);
    TestSoundbank bank { "Bank" };
    RecordingCallback requester, renderCallback;
    std::unique_ptr<VendrilSampleManager> manager;
};

// On a miss the spy receives the decoded audio under the key of the URL with empty settings, not
// under the key of the rendering that was asked for. The audio can be compared exactly, since both
// sides decode the same bytes and nothing is resampled.
TEST_F (SampleChain, AMissLoadsTheUrlsAudioInstallsItAndQueuesTheRenderJob)
{
    const juce::String url = "vendril:Bank/Loops/tone44.wav";
    const auto spy = request (url);

    ASSERT_EQ (spy->getInstalls().size(), 1u);
    const auto install = spy->getInstalls()[0];
    EXPECT_EQ (install.url, url);
    EXPECT_EQ (install.result, SampleJobResult::done);
    ASSERT_NE (install.sample, nullptr);
    EXPECT_EQ (install.sample->getKey(), makeSampleCacheKey (url, {}));
    EXPECT_TRUE (sameAudio (install.sample->getForwardBuffer(), readWav (wav44)));
    EXPECT_EQ (spy->getRuns(), 1);
    EXPECT_TRUE (requester.getCalls().empty()) << "the render job reports, not the look-up";
    EXPECT_EQ (renderCallback.getCalls().size(), 1u);
}

TEST_F (SampleChain, AudioOfAnotherRateArrivesAtTheEngineRate)
{
    const auto spy = request ("vendril:Bank/Loops/tone48.wav");

    ASSERT_EQ (spy->getInstalls().size(), 1u);
    const auto sample = spy->getInstalls()[0].sample;
    ASSERT_NE (sample, nullptr);
    const auto& audio = sample->getForwardBuffer();
    // 4800 frames at 48 kHz last 0.1 s, which makes 4800 × 44100 / 48000 = 4410 frames.
    ASSERT_EQ (audio.getNumSamples(), 4410);
    ASSERT_EQ (audio.getNumChannels(), 2);

    // The same tones, now sampled at 44.1 kHz (away from the edges, where the filter sees silence).
    for (int c = 0; c < 2; ++c)
        for (int j = 100; j < 4300; ++j)
            ASSERT_NEAR (audio.getSample (c, j), tone (c, j, 44100.0), 2e-3) << c << ", " << j;
}

TEST_F (SampleChain, ARenderingOnDiskButNotPooledIsLoadedWithoutDecodingOrRendering)
{
    const juce::String url = "vendril:Bank/Loops/tone44.wav";
    const auto key = makeSampleCacheKey (url, settingsText);
    const auto rendered = makeRamp (2, 500, 0.25f, 0.5f);
    // The sample is a temporary that is gone at the end of the statement, so the file is the one
    // place where the rendering can still be found. Its ramp differs from the tones in the WAV, so
    // equal audio proves that it came from the file.
    manager->storeInCache (PreparedSample::create (key, manager.get(), rendered), false);
    const auto file = manager->getCacheFile (key);
    // An old date makes it visible that a hit renews the modification time; the month counts from
    // 0, so this is January.
    file.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));
    ASSERT_EQ (manager->getNumListedSamples(), 0);

    const auto spy = request (url);

    ASSERT_EQ (requester.getCalls().size(), 1u);
    EXPECT_EQ (requester.getCalls()[0].result, SampleJobResult::done);
    ASSERT_NE (requester.getCalls()[0].sample, nullptr);
    EXPECT_TRUE (sameAudio (requester.getCalls()[0].sample->getForwardBuffer(), rendered));
    EXPECT_TRUE (spy->getInstalls().empty());
    EXPECT_EQ (spy->getRuns(), 0);
    EXPECT_GT (file.getLastModificationTime().getYear(), 2020);
}

TEST_F (SampleChain, APooledRenderingIsHandedBackAtOnce)
{
    const juce::String url = "vendril:Bank/Loops/tone44.wav";
    // The manager's list does not keep a sample alive, so this reference has to last until the
    // request is over. Comparing pointers below shows that the very same object came back, not
    // equal audio loaded anew.
    const auto pooled = PreparedSample::create (makeSampleCacheKey (url, settingsText), manager.get(), makeRamp (2, 10));

    const auto spy = request (url);

    ASSERT_EQ (requester.getCalls().size(), 1u);
    EXPECT_EQ (requester.getCalls()[0].sample, pooled);
    EXPECT_EQ (requester.getCalls()[0].result, SampleJobResult::done);
    EXPECT_EQ (spy->getRuns(), 0);
}

TEST_F (SampleChain, ADamagedRenderingIsDroppedAndTheSampleRenderedAgain)
{
    const juce::String url = "vendril:Bank/Loops/tone44.wav";
    // The text stands exactly where the look-up expects the rendering. The look-up has to delete
    // it, tell the requester nothing and carry on as for a miss. The spy's run leaves no new file
    // there, so the path is still empty at the end.
    const auto file = manager->getCacheFile (makeSampleCacheKey (url, settingsText));
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("garbage, not a rendering");

    const auto spy = request (url);

    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (requester.getCalls().empty());
    ASSERT_EQ (spy->getInstalls().size(), 1u);
    EXPECT_NE (spy->getInstalls()[0].sample, nullptr);
    EXPECT_EQ (spy->getRuns(), 1);
}

TEST_F (SampleChain, AMissingArchiveGoesToLoadingAndEndsWithNotFound)
{
    // The archive goes after the soundbanks were loaded, so the failure comes when the audio is
    // wanted. The render job is run all the same: its install gets an empty URL, no sample and the
    // error, and it is left to the job to report them.
    ASSERT_TRUE (getArchiveFolder().getChildFile ("bank.vendril").deleteFile());
    const juce::String url = "vendril:Bank/Loops/tone44.wav";

    const auto spy = request (url);

    ASSERT_EQ (spy->getInstalls().size(), 1u);
    EXPECT_EQ (spy->getInstalls()[0].url, "");
    EXPECT_EQ (spy->getInstalls()[0].sample, nullptr);
    EXPECT_EQ (spy->getInstalls()[0].result, SampleJobResult::notFound);
    EXPECT_EQ (spy->getInstalls()[0].errorText, "The sample could not be found: " + url);
    EXPECT_EQ (spy->getRuns(), 1);
}

// One row of the table below. The name becomes the end of the test's name, so it has to be unique
// and free of spaces; textStart is the error text up to the URL, which the test checks separately.
struct BadInput
{
    const char* name;
    const char* url; // "@" stands for the temporary folder
    int result;
    const char* textStart;
};

class BadSampleInput : public SampleChain, public ::testing::WithParamInterface<BadInput>
{
protected:
    // The temporary folder is known once the fixture exists, which is after the table was built,
    // so the "@" is filled in here.
    juce::String url() const { return juce::String (GetParam().url).replace ("@", folder.get().getFullPathName()); }
};

TEST_P (BadSampleInput, TheRequesterGetsTheResultAndItsTextWithoutALargeAllocation)
{
    const auto& c = GetParam();
    {
        // The block ends the count before the request below. A file that claims 2^31 frames would
        // need 8 GiB as float samples, so staying under 1 MiB shows that the claim was checked
        // before a buffer was made.
        const ScopedAllocationCount allocations;
        const auto decoded = manager->decodeSample (url());
        EXPECT_EQ (decoded.result, c.result);
        EXPECT_LT (allocations.bytes(), 1u << 20);
    }

    const auto spy = request (url());
    ASSERT_EQ (spy->getInstalls().size(), 1u);
    EXPECT_EQ (spy->getInstalls()[0].sample, nullptr);
    EXPECT_EQ (spy->getInstalls()[0].result, c.result);
    EXPECT_TRUE (spy->getInstalls()[0].errorText.startsWith (c.textStart)) << spy->getInstalls()[0].errorText;
    EXPECT_TRUE (spy->getInstalls()[0].errorText.endsWith (url()));

    // The thread goes on with the next request.
    EXPECT_NE (request ("vendril:Bank/Loops/tone44.wav")->getInstalls().at (0).sample, nullptr);
}

// Several causes share the result notFound and differ in their text alone. ZeroChannels is among
// them, because such a WAV counts as unreadable; the noChannels result appears in DecodedShape,
// where the test supplies the reader itself.
INSTANTIATE_TEST_SUITE_P (
    Inputs, BadSampleInput,
    ::testing::Values (
        BadInput { "MissingEntry", "vendril:Bank/Loops/absent.wav", SampleJobResult::notFound, "The sample could not be found: " },
        BadInput { "TextNamedWav", "vendril:Bank/Loops/text.wav", SampleJobResult::notFound, "The file is not audio the player can read: " },
        BadInput { "ZeroChannels", "vendril:Bank/Loops/noChannels.wav", SampleJobResult::notFound, "The file is not audio the player can read: " },
        BadInput { "ZeroFrames", "vendril:Bank/Loops/noFrames.wav", SampleJobResult::noSamples, "The audio has no samples: " },
        BadInput { "HeaderClaimsTwoToThe31Frames", "vendril:Bank/Loops/huge.wav", SampleJobResult::tooLarge, "The sample is too long or has too many channels: " },
        BadInput { "NineChannels", "vendril:Bank/Loops/nine.wav", SampleJobResult::tooLarge, "The sample is too long or has too many channels: " },
        BadInput { "RelativePath", "Loops/tone44.wav", SampleJobResult::notFound, "The sample could not be found: " },
        BadInput { "MissingFile", "@/absent.wav", SampleJobResult::notFound, "The sample could not be found: " },
        // Opening a FIFO without a writer, or reading a device, would hold the thread for good.
        BadInput { "Fifo", "@/fifo.wav", SampleJobResult::notFound, "The sample is not a regular file: " },
        BadInput { "Device", "/dev/zero", SampleJobResult::notFound, "The sample is not a regular file: " },
        BadInput { "Folder", "@/folder.wav", SampleJobResult::notFound, "The sample is not a regular file: " }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST_F (SampleChain, AnAbsolutePathIsDecodedLikeALibrarySample)
{
    const auto file = folder.getChildFile ("own.wav");
    file.replaceWithData (wav44.getData(), wav44.getSize());

    // Called directly on the test's thread, without queue or spy, so the decoded audio can be read
    // as soon as the call returns.
    const auto decoded = manager->decodeSample (file.getFullPathName());

    EXPECT_EQ (decoded.result, SampleJobResult::done);
    EXPECT_TRUE (sameAudio (decoded.audio.getBuffer(), readWav (wav44)));
}

/** A reader of a made-up shape that reads silence. */
class ShapeReader : public juce::AudioFormatReader
{
public:
    // The base class gets no stream, since the shape is set by hand and readSamples needs no data.
    // A reader can thus claim 2^40 samples without a file behind it.
    ShapeReader (int channels, juce::int64 samples, double rate) : juce::AudioFormatReader (nullptr, "shape")
    {
        numChannels = (unsigned int) channels;
        lengthInSamples = samples;
        sampleRate = rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    // With floating-point data the int buffers carry the bits of floats, and an integer 0 has the
    // bits of 0.0f. The position in the source is ignored, as it is silent everywhere; a null
    // entry is a channel the caller does not want.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64, int numSamples) override
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (destChannels[c] + startOffsetInDestBuffer, numSamples, 0);
        return true;
    }
};

struct ShapeCase
{
    const char* name;
    int channels;
    juce::int64 samples;
    double rate;
    int result;
};

class DecodedShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P (DecodedShape, IsRefusedBeforeItsBufferIsAllocated)
{
    const auto& c = GetParam();
    ShapeReader reader (c.channels, c.samples, c.rate);
    const ScopedAllocationCount allocations;
    const auto decoded = SampleDecoder::decode (reader, "shape");
    EXPECT_EQ (decoded.result, c.result);
    // Accepted audio needs its buffer, so the bound holds for refusals alone: the 2^20 mono
    // samples of AtTheCap take 4 MiB as floats.
    if (c.result != SampleJobResult::done)
    {
        EXPECT_LT (allocations.bytes(), 1u << 20);
    }
}

// In OverTheCapAfterConversion, 8,000,000 samples at 8 kHz last 1000 s and become 44,100,000 at
// 44.1 kHz, more than the 33,554,433 that OverTheCap has refused with the same two channels.
// TwoToThe40Samples guards the width of the comparison: cut to 32 bits, 2^40 would be 0 and look
// like audio without samples.
INSTANTIATE_TEST_SUITE_P (
    Shapes, DecodedShape,
    ::testing::Values (ShapeCase { "NoChannels", 0, 100, 44100.0, SampleJobResult::noChannels },
                       ShapeCase { "NoSamples", 2, 0, 44100.0, SampleJobResult::noSamples },
                       ShapeCase { "NineChannels", 9, 100, 44100.0, SampleJobResult::tooLarge },
                       ShapeCase { "OverTheCap", 2, (1LL << 25) + 1, 44100.0, SampleJobResult::tooLarge },
                       ShapeCase { "AtTheCap", 1, 1LL << 20, 44100.0, SampleJobResult::done },
                       // Fits at 8 kHz but not once converted to 44.1 kHz.
                       ShapeCase { "OverTheCapAfterConversion", 2, 8000 * 1000, 8000.0, SampleJobResult::tooLarge },
                       ShapeCase { "TwoToThe40Samples", 1, 1LL << 40, 44100.0, SampleJobResult::tooLarge }),
    [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
} // namespace
