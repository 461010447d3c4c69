/*
 * Writes and reads render cache files: a header that names the key and the shape of the audio,
 * then the floats channel after channel. A writer passes the checksum from digestOf, and read
 * computes the digest again over what it loaded. readHeader checks each field before the next step
 * relies on it, so a damaged or foreign file is refused before its audio is allocated. Problems
 * come back as the end of a sentence about the file, and an empty text means success. The field
 * order in write, readHeader and fixedHeaderBytes must stay the same.
 */
#include "library/cache/RenderCacheFile.h"

#include "library/LibraryLimits.h"

#include <array>
#include <cstring>

namespace
{
constexpr char cacheMagic[8] = { 'V', 'N', 'D', 'R', 'L', 'R', 'C', 'F' };

// Bytes of the header besides the key: magic, version, key length, rate, channels, samples, checksum.
constexpr int fixedHeaderBytes = 8 + 4 + 4 + 4 + 4 + 4 + 8;

constexpr juce::uint64 fnvOffsetBasis = 14695981039346656037ULL;
constexpr juce::uint64 fnvPrime = 1099511628211ULL;

// A float is infinite or NaN exactly when all eight exponent bits are set.
constexpr juce::uint32 exponentBits = 0x7f800000u;

constexpr int cacheFloatsPerChunk = 4096;

bool writeAudio (juce::OutputStream& out, const juce::AudioBuffer<float>& buffer)
{
    // Floats go out in chunks in file byte order, so the stream sees few large writes.
    std::array<juce::uint32, cacheFloatsPerChunk> chunk;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* data = buffer.getReadPointer (channel);
        for (int done = 0; done < buffer.getNumSamples();)
        {
            // A channel of 10,000 samples goes out as 4096, 4096 and 1808 floats.
            const int count = std::min (cacheFloatsPerChunk, buffer.getNumSamples() - done);
            for (int i = 0; i < count; ++i)
            {
                juce::uint32 bits;
                // Copying the bytes reads the float's bit pattern without breaking the aliasing
                // rules and keeps the exact bits that the checksum covers.
                std::memcpy (&bits, data + done + i, sizeof bits);
                chunk[static_cast<size_t> (i)] = juce::ByteOrder::swapIfBigEndian (bits);
            }
            if (! out.write (chunk.data(), static_cast<size_t> (count) * sizeof (float)))
                return false;
            done += count;
        }
    }

    return true;
}

bool readAudio (juce::InputStream& in, juce::AudioBuffer<float>& buffer)
{
    // Fits an int for a header that readHeader accepted: at most 2^26 samples make 2^28 bytes.
    const int bytes = buffer.getNumSamples() * static_cast<int> (sizeof (float));
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* data = buffer.getWritePointer (channel);
        if (in.read (data, bytes) != bytes)
            return false;

        // The file holds little-endian floats, so a big-endian machine swaps them in place before
        // the digest is taken.
        if (juce::ByteOrder::isBigEndian())
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                juce::uint32 bits;
                std::memcpy (&bits, data + i, sizeof bits);
                bits = juce::ByteOrder::swap (bits);
                std::memcpy (data + i, &bits, sizeof bits);
            }
    }

    return true;
}
} // namespace

namespace RenderCacheFile
{
Digest digestOf (const juce::AudioBuffer<float>& audio) noexcept
{
    // The shape goes in first: the same bytes read as another channel count are other audio.
    juce::uint64 hash = fnvOffsetBasis;
    hash = (hash ^ static_cast<juce::uint32> (audio.getNumChannels())) * fnvPrime;
    hash = (hash ^ static_cast<juce::uint32> (audio.getNumSamples())) * fnvPrime;
    bool nonFinite = false;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const float* data = audio.getReadPointer (channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, data + i, sizeof bits);
            // Mixes in a whole 32-bit word per step, not single bytes. Changing the step or the
            // order of samples would make the checksums of existing files fail. As bits are
            // hashed, 0.0 and -0.0 count as different audio.
            hash = (hash ^ bits) * fnvPrime;
            // 1.0 is 0x3f800000, which lacks the top exponent bit and passes; infinity is
            // 0x7f800000 and sets nonFinite for the whole buffer.
            nonFinite |= (bits & exponentBits) == exponentBits;
        }
    }

    return { hash, ! nonFinite };
}

juce::int64 sizeFor (const juce::String& key, int channels, int samples) noexcept
{
    // A key of 65 bytes with two channels of 44,100 samples gives 36 + 65 + 352,800 = 352,901
    // bytes. The product is formed in 64 bits so that untested header values cannot overflow an
    // int.
    return fixedHeaderBytes + static_cast<juce::int64> (key.getNumBytesAsUTF8())
           + 4 * static_cast<juce::int64> (channels) * samples;
}

bool write (juce::OutputStream& out, const juce::String& key, const juce::AudioBuffer<float>& audio, juce::uint64 checksum)
{
    const auto keyBytes = key.getNumBytesAsUTF8();
    // The chain stops at the first failed write, so a false result may leave part of a file in the
    // stream. JUCE writes these integers in little-endian order, as readInt expects them.
    return out.write (cacheMagic, sizeof cacheMagic) && out.writeInt (static_cast<int> (formatVersion))
           && out.writeInt (static_cast<int> (keyBytes)) && out.write (key.toRawUTF8(), keyBytes)
           && out.writeInt (static_cast<int> (LibraryLimits::engineSampleRate)) && out.writeInt (audio.getNumChannels())
           && out.writeInt (audio.getNumSamples()) && out.writeInt64 (static_cast<juce::int64> (checksum))
           && writeAudio (out, audio);
}

juce::String readHeader (juce::InputStream& in, const juce::String& key, Header& header)
{
    const auto length = in.getTotalLength();
    if (length < fixedHeaderBytes || ! in.setPosition (0))
        return "is cut short";

    char fileMagic[sizeof cacheMagic];
    if (in.read (fileMagic, sizeof fileMagic) != static_cast<int> (sizeof fileMagic) || std::memcmp (fileMagic, cacheMagic, sizeof cacheMagic) != 0)
        return "is not a render cache file of this format";

    const auto version = static_cast<juce::uint32> (in.readInt());
    if (version != formatVersion)
        return "has the format version " + juce::String (version) + ", not " + juce::String (formatVersion);

    const int keyBytes = in.readInt();
    // Checked before the key is read, because the length comes from the file and fileKey has room
    // for maxKeyBytes.
    if (keyBytes < 1 || keyBytes > maxKeyBytes)
        return "has a key of " + juce::String (keyBytes) + " bytes";
    if (length < fixedHeaderBytes + keyBytes)
        return "is cut short";

    std::array<char, maxKeyBytes> fileKey;
    // The lengths are compared before the bytes, so memcmp stays within the expected key.
    if (in.read (fileKey.data(), keyBytes) != keyBytes || static_cast<size_t> (keyBytes) != key.getNumBytesAsUTF8()
        || std::memcmp (fileKey.data(), key.toRawUTF8(), static_cast<size_t> (keyBytes)) != 0)
        return "was written for another sample or other settings";

    const int rate = in.readInt();
    if (rate != static_cast<int> (LibraryLimits::engineSampleRate))
        return "has a sample rate of " + juce::String (rate);

    const int channels = in.readInt();
    const int samples = in.readInt();
    if (channels < 1 || channels > LibraryLimits::maxSampleChannels)
        return "has a channel count of " + juce::String (channels);
    // Relies on the channel count being in range already. Two channels allow up to 2^25 =
    // 33,554,432 samples each; the wider type keeps the product from overflowing.
    if (samples < 1 || static_cast<long long> (channels) * samples > LibraryLimits::maxSampleValues)
        return "has a sample count of " + juce::String (samples);

    const auto checksum = static_cast<juce::uint64> (in.readInt64());
    // The length must match exactly, so both missing audio and extra bytes at the end are refused.
    if (length != sizeFor (key, channels, samples))
        return "holds " + juce::String (length) + " bytes, not " + juce::String (sizeFor (key, channels, samples));

    // Set only once every check has passed; after a problem the caller's header is unchanged.
    header = { channels, samples, checksum };
    return {};
}

juce::String read (juce::InputStream& in, const juce::String& key, juce::AudioBuffer<float>& forward)
{
    Header header;
    if (auto problem = readHeader (in, key, header); problem.isNotEmpty())
        return problem;

    // From here on forward is overwritten, so after a later failure it holds refused audio and the
    // caller must go by the returned text.
    forward.setSize (header.channels, header.samples);
    if (! readAudio (in, forward))
        return "cannot be read";

    const auto digest = digestOf (forward);
    // Compared before the finite test, so damage in the file is reported as a checksum mismatch;
    // the second message then means that the samples were written that way.
    if (digest.checksum != header.checksum)
        return "does not match its checksum";
    if (! digest.finite)
        return "holds samples that are not finite";

    return {};
}
} // namespace RenderCacheFile
