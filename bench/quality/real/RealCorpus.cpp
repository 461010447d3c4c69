/*
 * Loads a folder of recorded loops into memory and refuses the whole set at the first fault. The
 * index gives one loop name per line; for each name the text description is read first, then the
 * WAV file, and the two are checked against each other before the loop joins the list. A failure
 * returns an empty list with the reason in `problem`, so loops already read are dropped with it.
 * Later stages can therefore index the audio by the described onsets and notes without checking
 * them again.
 */
#include "bench/quality/real/RealCorpus.h"

#include "bench/quality/BenchConfig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vendril::quality
{
namespace
{
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xfffe;
/** Longer loops than this are not a loop: a minute at 44.1 kHz. */
constexpr long maximumFrames = 44100L * 60;

// Builds the value from the highest byte down, so bytes 44 AC 00 00 (hex) read as 0xAC44 = 44100.
// The cast to unsigned char stops a byte above 0x7F from being sign-extended over the higher bits.
// The caller must make sure that `count` bytes (at most 4) exist from `at` on.
std::uint32_t readLittle (const std::vector<char>& bytes, size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char> (bytes[at + static_cast<size_t> (i)]);
    return value;
}

// Reads one key per line, in any order, and passes over keys it does not know. `frames` and
// `channels` keep the caller's values when their lines are absent.
bool readDescription (const std::string& path, RealLoop& loop, long& frames, int& channels)
{
    std::ifstream file (path);
    if (! file)
        return false;
    for (std::string line; std::getline (file, line);)
    {
        std::istringstream fields (line);
        std::string key;
        fields >> key;
        if (key == "kind")
            fields >> loop.kind;
        else if (key == "tempo")
            fields >> loop.tempo;
        else if (key == "bars")
            fields >> loop.bars;
        else if (key == "channels")
            fields >> channels;
        else if (key == "frames")
            fields >> frames;
        else if (key == "onsets")
            loop.truthOnsets.assign (std::istream_iterator<long> (fields), std::istream_iterator<long>());
        else if (key == "note")
        {
            // Only the note's start and its order are checked here, because the "frames" line may
            // still follow; `load` checks the end against the loop's length.
            RealLoop::Note note;
            if (! (fields >> note.start >> note.end >> note.midiNote) || note.start < 0 || note.end <= note.start)
                return false;
            loop.notes.push_back (note);
        }
    }
    return ! loop.kind.empty();
}
} // namespace

// Walks the file's chunks until it meets "data". The "fmt " chunk has to come before it, since the
// format starts out as not float and the data is then refused. A file that cannot be opened yields
// no bytes and fails the header check.
PlanarAudio RealCorpus::readWav (const std::string& path, std::string& problem)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
    {
        problem = path + ": not a WAV file";
        return {};
    }
    int channels = 0;
    bool isFloat = false;
    std::uint32_t rate = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = readLittle (bytes, at + 4, 4);
        // The loop condition keeps at + 8 within the file, so this subtraction cannot wrap. A
        // chunk that claims more bytes than are left ends the walk, and the file is reported as
        // having no audio data.
        if (size > bytes.size() - at - 8)
            break;
        const size_t body = at + 8;
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0 && size >= 16)
        {
            const auto format = readLittle (bytes, body, 2);
            // An extensible header keeps the real format in the first two bytes of its sub-format
            // field, 24 bytes into the chunk, hence the demand for at least 26 bytes.
            isFloat = format == formatFloat || (format == formatExtensible && size >= 26 && readLittle (bytes, body + 24, 2) == formatFloat);
            channels = static_cast<int> (readLittle (bytes, body + 2, 2));
            rate = readLittle (bytes, body + 4, 4);
            bits = readLittle (bytes, body + 14, 2);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0)
        {
            // This check also keeps the channel count from being zero in the division below.
            if (! isFloat || bits != 32 || channels < 1 || channels > 2 || rate != static_cast<std::uint32_t> (BenchConfig::sampleRate))
            {
                problem = path + ": not 44.1 kHz 32-bit float mono or stereo";
                return {};
            }
            // Whole frames only: 20 bytes of stereo, at 8 bytes a frame, give 2 frames and the
            // last 4 bytes are left out. The length is tested before the buffer is allocated.
            const long frames = static_cast<long> (size / (4u * static_cast<unsigned> (channels)));
            if (frames > maximumFrames)
            {
                problem = path + ": longer than a minute";
                return {};
            }
            std::vector<float> interleaved (static_cast<size_t> (frames * channels));
            std::memcpy (interleaved.data(), bytes.data() + body, interleaved.size() * sizeof (float));
            // One NaN or infinity would spread into every sum taken over the audio.
            for (const float sample : interleaved)
                if (! std::isfinite (sample))
                {
                    problem = path + ": holds a sample that is not a number";
                    return {};
                }
            PlanarAudio audio (channels, 0);
            audio.appendInterleaved (interleaved.data(), static_cast<int> (frames));
            return audio;
        }
        // RIFF chunks are padded to an even length: a chunk of 5 bytes is followed by one pad
        // byte, so the next header lies 6 bytes on.
        at = body + size + (size & 1u);
    }
    problem = path + ": no audio data";
    return {};
}

std::vector<RealLoop> RealCorpus::load (const std::string& folder, std::string& problem)
{
    std::ifstream index (folder + "/corpus.txt");
    if (! index)
    {
        problem = "no corpus index " + folder + "/corpus.txt";
        return {};
    }
    std::vector<RealLoop> loops;
    for (std::string name; std::getline (index, name);)
    {
        if (name.empty())
            continue;
        RealLoop loop;
        loop.name = name;
        // Neither value can match real audio, so a description without these lines fails the
        // comparison further down.
        long frames = -1;
        int channels = 0;
        if (! readDescription (folder + "/" + name + ".txt", loop, frames, channels))
        {
            problem = folder + "/" + name + ".txt: missing or broken description";
            return {};
        }
        loop.audio = readWav (folder + "/" + name + ".wav", problem);
        if (loop.audio.getNumFrames() == 0)
            return {};
        if (loop.audio.getNumFrames() != frames || loop.audio.getNumChannels() != channels)
        {
            problem = folder + "/" + name + ": the audio differs from its description";
            return {};
        }
        for (const long onset : loop.truthOnsets)
            if (onset < 0 || onset >= frames)
            {
                problem = folder + "/" + name + ".txt: an onset lies outside the loop";
                return {};
            }
        // A note's end is exclusive and may equal the frame count. Its start needs no test, as it
        // is known to lie before the end.
        for (const auto& note : loop.notes)
            if (note.end > frames)
            {
                problem = folder + "/" + name + ".txt: a note lies outside the loop";
                return {};
            }
        loops.push_back (std::move (loop));
    }
    if (loops.empty())
        problem = "the corpus index " + folder + "/corpus.txt names no loop";
    return loops;
}
} // namespace vendril::quality
