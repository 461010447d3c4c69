#pragma once

#include "player/prelisten/SampleStreamOpener.h"
#include "tools/soundbank/WavFileMaker.h"

#include <atomic>
#include <map>
#include <mutex>

namespace vendril::test
{
/** A test signal that differs per channel and stays exact in 8 and 16 bits: multiples of 1/128. */
inline float prelistenSignal (int channel, int index)
{
    return static_cast<float> ((index * (channel + 3)) % 64 - 32) / 128.0f;
}

/** A WAV file of the test signal. */
inline juce::MemoryBlock signalWav (int frames, int channels = 2, double rate = 44100.0, int bits = 16)
{
    return tools::makeWavFile (frames, prelistenSignal, rate, channels, bits);
}

/** A PCM WAV header that claims dataBytes of sample data, followed by heldBytes zero bytes: a
    file whose header says what its data does not hold. */
inline juce::MemoryBlock claimingWav (juce::uint32 rate, int channels, int bits, juce::uint32 dataBytes, size_t heldBytes = 0)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = static_cast<juce::uint16> (channels * bits / 8);
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * blockAlign));
    out.writeShort (static_cast<short> (blockAlign));
    out.writeShort (static_cast<short> (bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    out.writeRepeatedByte (0, heldBytes);
    return out.getMemoryBlock();
}

/** Serves files from memory by URL, as a library would. A URL may be held: opening it waits until
    release. A URL may be slow: each read of its streams takes a few milliseconds. Counts the reads
    and the streams alive. */
class FakeSampleStreams final : public SampleStreamOpener
{
public:
    void add (const juce::String& url, juce::MemoryBlock bytes)
    {
        const std::lock_guard<std::mutex> hold (lock);
        files[url] = std::move (bytes);
    }

    void holdAt (const juce::String& url)
    {
        const std::lock_guard<std::mutex> hold (lock);
        heldUrl = url;
    }

    /** Waits until the held URL is being opened. */
    bool waitUntilHeld() { return arrived.wait (5000); }
    void release() { gate.signal(); }

    void slowDown (const juce::String& url, int millisecondsPerRead)
    {
        const std::lock_guard<std::mutex> hold (lock);
        slowUrl = url;
        slowMilliseconds = millisecondsPerRead;
    }

    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url) override
    {
        juce::MemoryBlock bytes;
        int delay = 0;
        bool held = false;
        {
            const std::lock_guard<std::mutex> hold (lock);
            openedUrls.add (url);
            const auto found = files.find (url);
            if (found == files.end())
                return nullptr;
            bytes = found->second;
            delay = url == slowUrl ? slowMilliseconds : 0;
            held = url == heldUrl;
        }

        if (held)
        {
            arrived.signal();
            gate.wait (5000);
        }

        return std::make_unique<CountingStream> (bytes, delay, *this);
    }

    juce::StringArray opened() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return openedUrls;
    }

    std::atomic<int> reads { 0 }, liveStreams { 0 };

private:
    class CountingStream final : public juce::MemoryInputStream
    {
    public:
        CountingStream (const juce::MemoryBlock& bytes, int delayMilliseconds, FakeSampleStreams& streams)
            : juce::MemoryInputStream (bytes, true), delay (delayMilliseconds), owner (streams)
        {
            ++owner.liveStreams;
        }

        ~CountingStream() override { --owner.liveStreams; }

        int read (void* destination, int howMany) override
        {
            ++owner.reads;
            if (delay > 0)
                juce::Thread::sleep (delay);
            return juce::MemoryInputStream::read (destination, howMany);
        }

    private:
        const int delay;
        FakeSampleStreams& owner;
    };

    mutable std::mutex lock;
    std::map<juce::String, juce::MemoryBlock> files;
    juce::StringArray openedUrls;
    juce::String heldUrl, slowUrl;
    int slowMilliseconds = 0;
    juce::WaitableEvent arrived, gate;
};

/** Lends a fake to a chain that owns its opener. */
class BorrowedStreams final : public SampleStreamOpener
{
public:
    explicit BorrowedStreams (SampleStreamOpener& streams) : lent (streams) {}
    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url) override { return lent.openSampleStream (url); }

private:
    SampleStreamOpener& lent;
};
} // namespace vendril::test
