/*
 * Loads samples into a prelisten source through fake streams, renders them and compares the output
 * frame by frame with the signal the files were made from. The fixture registers one good sample;
 * a test adds further URLs to the streams before it loads them, because the source finds its files
 * there. Two table-driven tests cover odd files and the choice between looping and playing once.
 * The decoder tests skip the source and call decode directly, to reach an allocation failure and a
 * stop request.
 */
#include "player/prelisten/VendrilPrelistenSource.h"
#include "player/prelisten/PrelistenDecoder.h"
#include "tests/player/prelisten/PrelistenTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendril::test;

namespace
{
const juce::String goodUrl = "vendril:Bank/Loops/Bass_100_Am.wav";
constexpr int goodLength = 3000;

class PrelistenSourceTest : public ::testing::Test
{
protected:
    PrelistenSourceTest() { streams.add (goodUrl, signalWav (goodLength)); }

    /** Renders frames from the current position in one block. */
    juce::AudioBuffer<float> render (int frames)
    {
        // AudioBuffer leaves new samples uninitialised, so the clear makes a frame the source does
        // not write read as 0 instead of a random value.
        juce::AudioBuffer<float> out (2, frames);
        out.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, frames));
        return out;
    }

    // Declared before the source, since members are built in this order and the source is
    // constructed from the streams.
    FakeSampleStreams streams;
    VendrilPrelistenSource::Ptr source { new VendrilPrelistenSource (streams) };
};

/** The output from frame 0 equals expected (channel, frame) for frames frames. */
void expectPlays (const juce::AudioBuffer<float>& out, int frames, const std::function<float (int, int)>& expected)
{
    // ASSERT returns from this helper at the first differing sample, so a wrong buffer gives one
    // message instead of thousands. The calling test still goes on.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            ASSERT_FLOAT_EQ (out.getSample (channel, i), expected (channel, i)) << "channel " << channel << ", frame " << i;
}

// What a hostile or unusual file becomes. Each row is loaded after a good sample, so a failure
// that kept the previous sample shows as a wrong length.
struct FileCase
{
    const char* label;
    std::function<juce::MemoryBlock()> file;
    // Expected length in frames. 0 stands for a refused file and also switches on the allocation
    // check in the test.
    int length;
    const char* error; // after the URL's name
    std::function<float (int, int)> plays; // what frame i of an output channel holds
};

const auto silence = [] (int, int) { return 0.0f; };

// The refusals at the length limit work out as follows. 600001 bytes of 8-bit mono at 1000 Hz are
// 600001 frames, one more than the 600000 that make ten minutes. 400000000 bytes of 16-bit mono
// are 200000000 frames, just 200 seconds at 1 MHz, yet refused: a high rate in the header must not
// buy a larger buffer.
const FileCase fileCases[] = {
    { "NotAudio", [] { return juce::MemoryBlock ("This is a text file, not a sound at all.", 40); }, 0,
      "The sample could not be read: x.wav.", silence },
    { "TruncatedWav",
      [] {
          auto bytes = signalWav (1000);
          // A frame takes 4 bytes here, so what remains after removing 1000 frames is the header.
          const auto header = bytes.getSize() - 1000 * 4;
          // Cuts the data to 600 frames while the header goes on claiming 1000. The sample keeps
          // the claimed length, and frames 600 to 999 are expected to be silent.
          bytes.setSize (header + 600 * 4);
          return bytes;
      },
      1000, "", [] (int channel, int i) { return i < 600 ? prelistenSignal (channel, i) : 0.0f; } },
    { "HeaderClaims2Pow31Frames", [] { return claimingWav (44100, 1, 16, 0xfffffffe, 200); }, 0,
      "The sample is too long to prelisten (more than 10 minutes): x.wav.", silence },
    { "OneFrameOverTenMinutes", [] { return claimingWav (1000, 1, 8, 600001, 100); }, 0,
      "The sample is too long to prelisten (more than 10 minutes): x.wav.", silence },
    { "AbsurdRateDoesNotRaiseTheCap", [] { return claimingWav (1000000, 1, 16, 400000000, 100); }, 0,
      "The sample is too long to prelisten (more than 10 minutes): x.wav.", silence },
    { "ExactlyTenMinutes", [] { return signalWav (600000, 1, 1000.0, 8); }, 600000, "",
      [] (int, int i) { return prelistenSignal (0, i); } },
    { "RateZero", [] { return claimingWav (0, 2, 16, 400, 400); }, 0, "The sample could not be read: x.wav.", silence },
    { "MonoOnBothChannels", [] { return signalWav (500, 1); }, 500, "", [] (int, int i) { return prelistenSignal (0, i); } },
    { "SixChannelsGiveTheFirstTwo", [] { return signalWav (500, 6); }, 500, "", prelistenSignal },
};

class PrelistenFiles : public PrelistenSourceTest, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P (PrelistenFiles, LoadAfterAGoodSampleGivesTheFileOrSilenceWithItsText)
{
    const auto& c = GetParam();
    const juce::String url = "vendril:Bank/Hostile/x.wav";
    // Registered before the allocation count starts, so building the test file does not count
    // against the load.
    streams.add (url, c.file());
    ASSERT_EQ (source->loadSample (goodUrl), "");

    // Started after the good load, so the lines it holds come from the load under test.
    LogCapture log;
    // The lambda ends the allocation count with the load; the log and the expectations below
    // allocate too and would blur it.
    const auto error = [&] {
        ScopedAllocationCount allocations;
        const auto text = source->loadSample (url);
        // A refused file is refused from its header: nothing near its claimed size is allocated.
        if (c.length == 0)
        {
            // The bound is 1 MiB, far below the 400 MB that one of the refused headers claims.
            EXPECT_LT (allocations.bytes(), 1u << 20);
        }
        return text;
    }();

    EXPECT_EQ (error, c.error);
    // Joining the lines makes a repeated warning show as a difference. For a file that loads, the
    // expected text is empty, so no warning may appear at all.
    EXPECT_EQ (log.linesOf ("VendrilPrelistenSource", "WARN ").joinIntoString ("|"), c.error);
    EXPECT_EQ (source->getTotalLength(), c.length);
    EXPECT_EQ (source->getNextReadPosition(), 0);

    // A refused file has no frames, so 256 are rendered anyway to show that the good sample is no
    // longer heard. Other files are rendered for exactly their length, which stops before any loop
    // would start again.
    const int frames = juce::jmax (c.length, 256);
    expectPlays (render (frames), frames, c.plays);
}

INSTANTIATE_TEST_SUITE_P (Prelisten, PrelistenFiles, ::testing::ValuesIn (fileCases),
                          [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (PrelistenDecoderTest, AnAllocationFailureGivesTheMemoryTextAndNoBuffer)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream keeps its own copy (true), because the block from signalWav is a temporary that
    // is gone after this line. It is built here, before allocations start to fail, so the failure
    // falls inside decode.
    auto stream = std::make_unique<juce::MemoryInputStream> (signalWav (goodLength), true);

    PrelistenDecoder::Result result;
    {
        // The scope ends before the expectations, which need working allocations for their
        // strings.
        ScopedFailingAllocations failing;
        result = PrelistenDecoder::decode (formats, std::move (stream), {});
    }

    EXPECT_EQ (result.outcome, PrelistenDecoder::Outcome::outOfMemory);
    EXPECT_EQ (result.buffer, nullptr);
    EXPECT_EQ (PrelistenDecoder::describe (result.outcome, "x.wav"), "There is not enough memory to prelisten x.wav.");
}

TEST (PrelistenDecoderTest, AStopRequestEndsTheDecodingBetweenPieces)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int asked = 0;
    // The predicate says stop on its third call. A final count of 3 shows both that 100000 frames
    // are long enough to be asked three times and that the decoder does not ask again after a yes.
    const auto result = PrelistenDecoder::decode (formats, std::make_unique<juce::MemoryInputStream> (signalWav (100000), true),
                                                  [&] { return ++asked == 3; });

    EXPECT_EQ (result.outcome, PrelistenDecoder::Outcome::stopped);
    EXPECT_EQ (result.buffer, nullptr);
    EXPECT_EQ (asked, 3);
}

struct LoopCase
{
    const char* url;
    bool loops;
};

class PrelistenLooping : public PrelistenSourceTest, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P (PrelistenLooping, ASingleShotPlaysOnceAndAnyOtherSampleLoops)
{
    const auto& c = GetParam();
    streams.add (c.url, signalWav (goodLength));
    ASSERT_EQ (source->loadSample (c.url), "");

    // Twice the length tells the two behaviours apart: with 3000 frames, output frame 4000 is
    // sample frame 1000 when looping and 0 when played once.
    const auto out = render (2 * goodLength);
    expectPlays (out, 2 * goodLength, [&] (int channel, int i) {
        return i < goodLength ? prelistenSignal (channel, i) : c.loops ? prelistenSignal (channel, i - goodLength)
                                                                       : 0.0f;
    });
}

// Both rows that play once carry _s_ in the file name itself. The third row has it in the
// soundbank's name and must still loop.
const LoopCase loopCases[] = {
    { "vendril:Bank/Hits/Kick_000_s_x.wav", false },
    { "vendril:Bank/Loops/Kick_120_x.wav", true },
    { "vendril:Bank_s_/Loops/Kick_120_x.wav", true }, // the mark counts in the name only
    { "Kick_000_s_x.wav", false }, // a bare name is the name
};

INSTANTIATE_TEST_SUITE_P (Prelisten, PrelistenLooping, ::testing::ValuesIn (loopCases));

TEST_F (PrelistenSourceTest, AnEmptyOrUnopenableUrlSilencesTheSourceWithoutAText)
{
    for (const juce::String url : { "", "vendril:Bank/missing.wav" })
    {
        ASSERT_EQ (source->loadSample (goodUrl), "");
        // Moves the position off the start, so the silence below is checked on a source that was
        // in the middle of playing.
        render (100);

        EXPECT_EQ (source->loadSample (url), "") << url;
        // The URL is remembered although nothing could be loaded for it.
        EXPECT_EQ (source->getCurrentUrl(), url);
        EXPECT_EQ (source->getTotalLength(), 0) << url;
        expectPlays (render (256), 256, silence);
    }
}

TEST_F (PrelistenSourceTest, ASecondUrlReplacesTheSampleAndStartsAtItsFirstFrame)
{
    const juce::String other = "vendril:Bank/Loops/Keys_090_x.wav";
    streams.add (other, signalWav (2000, 1));
    ASSERT_EQ (source->loadSample (goodUrl), "");
    // Leaves the position at 1234, which would also be valid in the new sample of 2000 frames. A
    // position carried over would therefore play on from the wrong place without an error.
    render (1234);

    ASSERT_EQ (source->loadSample (other), "");
    EXPECT_EQ (source->getNextReadPosition(), 0);
    EXPECT_EQ (source->getTotalLength(), 2000);
    expectPlays (render (500), 500, [] (int, int i) { return prelistenSignal (0, i); });
}
} // namespace
