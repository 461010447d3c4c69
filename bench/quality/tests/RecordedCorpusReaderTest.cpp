// Reading the recorded corpus: well-formed files in, everything else refused whole with a reason.

#include "bench/quality/real/RealCorpus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace vendril::quality
{
namespace
{
// The header fields and content of a WAV file to synthesise. The defaults describe a well-formed
// one, so a hostile case changes only what it tests. The cases fill the fields by position, so
// their order matters.
struct WavShape
{
    // WAV format tags: 3 is IEEE float, 1 is integer PCM.
    std::uint16_t format = 3;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 32;
    int frames = 100;
    // When not zero, replaces the middle frame's sample in every channel. NaN compares unequal to
    // zero, so it counts as set.
    float special = 0.0f;
    /** A data chunk that claims more bytes than the file has. */
    bool truncated = false;
    bool riff = true;
};

// Appends the low `count` bytes of value, lowest first as RIFF requires: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00. The count must not exceed 4, the width of value.
void putLittle (std::string& bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back (static_cast<char> ((value >> (8 * i)) & 0xffu));
}

/** Frame f of channel c holds (f + 1) / 1000 + c, so the content read back can be checked. */
std::string wavBytes (const WavShape& shape)
{
    // The samples are built before the header because two of its size fields depend on their
    // length.
    std::string data;
    for (int f = 0; f < shape.frames; ++f)
        for (int c = 0; c < shape.channels; ++c)
        {
            float value = static_cast<float> (f + 1) / 1000.0f + static_cast<float> (c);
            if (f == shape.frames / 2 && shape.special != 0.0f)
                value = shape.special;
            std::uint32_t bitsOf = 0;
            std::memcpy (&bitsOf, &value, sizeof (value));
            // Samples are 32-bit floats whatever shape.bits says, so a 16-bit case differs from a
            // good file in its header alone.
            putLittle (data, bitsOf, 4);
        }
    std::string bytes = shape.riff ? "RIFF" : "RIFX";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. 100 stereo frames add 800 bytes, giving 836.
    putLittle (bytes, static_cast<std::uint32_t> (36 + data.size()), 4);
    bytes += "WAVEfmt ";
    putLittle (bytes, 16, 4);
    putLittle (bytes, shape.format, 2);
    putLittle (bytes, shape.channels, 2);
    putLittle (bytes, shape.rate, 4);
    // Bytes per second: 44100 * 2 * 32 / 8 = 352800 for the default shape.
    putLittle (bytes, shape.rate * shape.channels * shape.bits / 8u, 4);
    putLittle (bytes, static_cast<std::uint32_t> (shape.channels * shape.bits / 8), 2);
    putLittle (bytes, shape.bits, 2);
    bytes += "data";
    // Only the claimed size grows when truncated: 800 bytes of samples are announced as 1200.
    putLittle (bytes, static_cast<std::uint32_t> (data.size() + (shape.truncated ? 400 : 0)), 4);
    return bytes + data;
}

/** A fresh folder for one test, removed afterwards. */
class CorpusFolder
{
public:
    // The folder is named after the running test, so an instance can only be made inside a test
    // body. Anything left there by an earlier run is cleared first. A parameterised test's name
    // contains a slash, which create_directories turns into nested folders.
    CorpusFolder()
        : path (std::filesystem::temp_directory_path()
                / ("vendril-corpus-test-" + std::string (::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        std::filesystem::remove_all (path);
        std::filesystem::create_directories (path);
    }
    ~CorpusFolder() { std::filesystem::remove_all (path); }

    void write (const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a reader opens the file.
        std::ofstream (path / name, std::ios::binary) << bytes;
    }
    std::string folder() const { return path.string(); }

private:
    std::filesystem::path path;
};

struct HostileWav
{
    const char* name;
    WavShape shape;
};

class WavRefusal : public ::testing::TestWithParam<HostileWav>
{
};

// A refusal shows in two ways: the audio comes back with no frames, and the reason names the file.
TEST_P (WavRefusal, RefusesWithAReason)
{
    const CorpusFolder folder;
    folder.write ("loop.wav", wavBytes (GetParam().shape));
    std::string problem;
    const auto audio = RealCorpus::readWav (folder.folder() + "/loop.wav", problem);
    EXPECT_EQ (audio.getNumFrames(), 0);
    EXPECT_NE (problem.find ("loop.wav"), std::string::npos) << problem;
}

// Fields left out of a case keep their WavShape defaults. Each name becomes part of a test name,
// so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P (Hostile, WavRefusal,
                          ::testing::Values (HostileWav { "notRiff", { 3, 2, 44100, 32, 100, 0.0f, false, false } },
                                             HostileWav { "integerPcm", { 1, 2, 44100, 32, 100 } },
                                             HostileWav { "sixteenBits", { 3, 2, 44100, 16, 100 } },
                                             HostileWav { "otherRate", { 3, 2, 48000, 32, 100 } },
                                             HostileWav { "threeChannels", { 3, 3, 44100, 32, 100 } },
                                             HostileWav { "noChannels", { 3, 0, 44100, 32, 100 } },
                                             HostileWav { "notANumber", { 3, 2, 44100, 32, 100, std::numeric_limits<float>::quiet_NaN() } },
                                             HostileWav { "infinite", { 3, 1, 44100, 32, 100, std::numeric_limits<float>::infinity() } },
                                             HostileWav { "dataPastTheEnd", { 3, 2, 44100, 32, 100, 0.0f, true } }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (WavReading, ReadsEveryFrameOfEveryChannel)
{
    const CorpusFolder folder;
    folder.write ("loop.wav", wavBytes ({ 3, 2, 44100, 32, 300 }));
    std::string problem;
    const auto audio = RealCorpus::readWav (folder.folder() + "/loop.wav", problem);
    // Asserted before the loop, which would otherwise index frames and channels that may not
    // exist.
    ASSERT_EQ (audio.getNumFrames(), 300) << problem;
    ASSERT_EQ (audio.getNumChannels(), 2);
    // The channel offset of 1 exposes swapped or wrongly interleaved channels: frame 0 must read
    // 0.001 in channel 0 and 1.001 in channel 1.
    for (int f = 0; f < 300; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_FLOAT_EQ (audio.channel (c)[f], static_cast<float> (f + 1) / 1000.0f + static_cast<float> (c)) << f << " " << c;
}

struct CorpusCase
{
    const char* name;
    std::string description;
    /** False: the corpus is refused whole. */
    bool loads;
};

class CorpusLoading : public ::testing::TestWithParam<CorpusCase>
{
};

// Builds a corpus of one loop: the index names kick, and kick.wav and kick.txt hold its audio and
// description. The audio stays at 1000 stereo frames in every case, so the description alone
// decides whether the corpus loads.
TEST_P (CorpusLoading, LoadsOnlyWhatMatchesItsDescription)
{
    const CorpusFolder folder;
    folder.write ("corpus.txt", "kick\n");
    folder.write ("kick.wav", wavBytes ({ 3, 2, 44100, 32, 1000 }));
    folder.write ("kick.txt", GetParam().description);
    std::string problem;
    const auto loops = RealCorpus::load (folder.folder(), problem);
    if (! GetParam().loads)
    {
        EXPECT_TRUE (loops.empty());
        EXPECT_FALSE (problem.empty());
        return;
    }
    ASSERT_EQ (loops.size(), 1u) << problem;
    EXPECT_EQ (loops[0].name, "kick");
    EXPECT_EQ (loops[0].kind, "phrase");
    EXPECT_DOUBLE_EQ (loops[0].tempo, 120.0);
    // 999 is the last frame of 1000, the highest onset that can still lie inside the audio.
    EXPECT_EQ (loops[0].truthOnsets, (std::vector<long> { 0, 10, 999 }));
    ASSERT_EQ (loops[0].notes.size(), 1u);
    EXPECT_EQ (loops[0].notes[0].midiNote, 40);
    EXPECT_EQ (loops[0].audio.getNumFrames(), 1000);
}

// The limits are tested closely: onset 1000 is one past the last frame, note end 1001 is one past
// the length, and 999 frames is one short of the file.
INSTANTIATE_TEST_SUITE_P (
    Descriptions, CorpusLoading,
    ::testing::Values (
        CorpusCase { "matching", "kind phrase\ntempo 120\nbars 1\nchannels 2\nframes 1000\nonsets 0 10 999\nnote 10 500 40\n", true },
        CorpusCase { "otherLength", "kind phrase\ntempo 120\nchannels 2\nframes 999\nonsets 0\n", false },
        CorpusCase { "otherChannels", "kind phrase\ntempo 120\nchannels 1\nframes 1000\nonsets 0\n", false },
        CorpusCase { "onsetPastTheEnd", "kind phrase\nchannels 2\nframes 1000\nonsets 0 1000\n", false },
        CorpusCase { "negativeOnset", "kind phrase\nchannels 2\nframes 1000\nonsets -1\n", false },
        CorpusCase { "notePastTheEnd", "kind phrase\nchannels 2\nframes 1000\nonsets 0\nnote 10 1001 40\n", false },
        CorpusCase { "backwardNote", "kind phrase\nchannels 2\nframes 1000\nonsets 0\nnote 500 10 40\n", false },
        CorpusCase { "noKind", "channels 2\nframes 1000\nonsets 0\n", false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (CorpusLoadingWithout, RefusesAMissingIndexOrAnEmptyOne)
{
    const CorpusFolder folder;
    std::string problem;
    EXPECT_TRUE (RealCorpus::load (folder.folder(), problem).empty());
    EXPECT_NE (problem.find ("corpus.txt"), std::string::npos);
    folder.write ("corpus.txt", "");
    // Cleared so that the second check cannot pass on text left by the first refusal.
    problem.clear();
    EXPECT_TRUE (RealCorpus::load (folder.folder(), problem).empty());
    EXPECT_NE (problem.find ("names no loop"), std::string::npos);
}
} // namespace
} // namespace vendril::quality
