#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** The byte format of the time-stretch engine fuzzer's inputs, shared by the fuzzer and the tool
    that writes its seeds.

    An input starts with the set-up: row, rate index, channel count and creation block size. Then
    come operations, each an opcode byte followed by its arguments, until the bytes run out (a
    missing byte reads as 0). Floats and ints are their four bytes, little-endian, so every bit
    pattern can be reached: NaN, infinities, denormals, INT_MIN. */
namespace enginefuzz
{
enum Op : std::uint8_t
{
    setStretchPitch,
    setStretchPitchAdjustStretch,
    setFormantFactor,
    setEnvelopeOrder,
    setCoreOption,
    setCoreFlags,
    setOutputBlockSize,
    process,
    flush,
    reset,
    getMaxFramesNeeded,
    queries,
    opCount
};

/** How a process call chooses its frame count. */
enum Feed : std::uint8_t
{
    exactNeed,
    needPlus,
    needMinus,
    surplus,
    feedCount
};

/** The sample that process injects into its input, at one position of one channel. */
enum Inject : std::uint8_t
{
    noInjection,
    notANumber,
    plusInfinity,
    minusInfinity,
    injectCount
};

/** Reads an input front to back. */
class Reader
{
public:
    Reader (const std::uint8_t* bytes, std::size_t length) : data (bytes), size (length) {}

    bool done() const noexcept { return position >= size; }

    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

    std::uint16_t u16() noexcept
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t> (low | (byte() << 8));
    }

    std::uint32_t u32() noexcept
    {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t> (u16()) << 16);
    }

    std::int32_t i32() noexcept
    {
        const std::uint32_t bits = u32();
        std::int32_t value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    float f32() noexcept
    {
        const std::uint32_t bits = u32();
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

/** Writes an input (for seeds). */
class Writer
{
public:
    Writer& byte (std::uint8_t value)
    {
        bytes.push_back (value);
        return *this;
    }

    Writer& u16 (std::uint16_t value) { return byte (static_cast<std::uint8_t> (value)).byte (static_cast<std::uint8_t> (value >> 8)); }

    Writer& u32 (std::uint32_t value) { return u16 (static_cast<std::uint16_t> (value)).u16 (static_cast<std::uint16_t> (value >> 16)); }

    Writer& i32 (std::int32_t value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return u32 (bits);
    }

    Writer& f32 (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return u32 (bits);
    }

    const std::vector<std::uint8_t>& get() const noexcept { return bytes; }

private:
    std::vector<std::uint8_t> bytes;
};

/** The rows: V3 types first, then Pro-family modes. */
inline constexpr int v3Types[] = { 0, 1, 3 };
inline constexpr int proModes[] = { 0, 1, 2, 3, 4, 5 };
inline constexpr int rowCount = 9;
inline constexpr float rates[] = { 44100.0f, 8000.0f, 22050.0f, 48000.0f, 96000.0f };
inline constexpr int rateCount = 5;
inline constexpr int maxChannels = 4;
} // namespace enginefuzz
