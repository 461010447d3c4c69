/*
 * Writes planar float audio as a RIFF/WAVE file: a fixed header whose sizes are computed up front,
 * then the samples interleaved frame by frame. Since no size is patched in afterwards, the frame
 * count must be known before the first byte goes out.
 */
#include "bench/quality/WavDump.h"

#include <cstdint>
#include <fstream>

namespace vendril::quality
{
namespace
{
void put16 (std::ofstream& file, std::uint16_t value)
{
    // RIFF numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
    const char bytes[] = { static_cast<char> (value & 0xff), static_cast<char> (value >> 8) };
    file.write (bytes, 2);
}

void put32 (std::ofstream& file, std::uint32_t value)
{
    put16 (file, static_cast<std::uint16_t> (value & 0xffff));
    put16 (file, static_cast<std::uint16_t> (value >> 16));
}
} // namespace

bool WavDump::write (const std::string& path, const PlanarAudio& audio, double sampleRate)
{
    std::ofstream file (path, std::ios::binary);
    if (! file)
        return false;

    const auto channels = static_cast<std::uint16_t> (audio.getNumChannels());
    const auto frames = static_cast<std::uint32_t> (audio.getNumFrames());
    const auto rate = static_cast<std::uint32_t> (sampleRate);
    const std::uint32_t dataBytes = frames * channels * 4u;

    file.write ("RIFF", 4);
    // Counts everything after this field: 4 bytes of "WAVE", 24 of format chunk and 8 of data
    // chunk header, then the samples.
    put32 (file, 36u + dataBytes);
    file.write ("WAVEfmt ", 8);
    put32 (file, 16);
    put16 (file, 3); // IEEE float
    put16 (file, channels);
    put32 (file, rate);
    put32 (file, rate * channels * 4u);
    put16 (file, static_cast<std::uint16_t> (channels * 4));
    put16 (file, 32);
    file.write ("data", 4);
    put32 (file, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint16_t c = 0; c < channels; ++c)
            file.write (reinterpret_cast<const char*> (audio.channel (c) + i), 4);
    // Stream errors stick, so this one test also reports a write that failed earlier.
    return static_cast<bool> (file);
}
} // namespace vendril::quality
