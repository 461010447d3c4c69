#pragma once

#include "dsp/kernels/DspStatus.h"
#include "framework/audio/AudioSourceChain.h"
#include "player/sources/stretch/KelvaneAudioSource.h"
#include "player/sources/stretch/StretchEngineFactory.h"
#include "tests/support/ZeroCrossingFrequency.h"

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vendril::test
{
/** What one fake engine was asked, in order. */
struct EngineCall
{
    enum Kind
    {
        formant,
        stretchPitch,
        blockSize,
        process,
        reset
    };

    Kind kind;
    double first = 0.0, second = 0.0; // formant: factor; stretchPitch: stretch, pitch
    int frames = 0; // blockSize: the size asked; process: the input frames
    float inputPeak = 0.0f; // process: the largest magnitude of the input it got
};

/** The life of one fake engine, kept by its factory after the engine is gone. */
struct EngineRecord
{
    /** Capacity reserved up front so that recording never allocates on the render thread; calls
        beyond it are counted, not kept. */
    static constexpr size_t callCapacity = 1 << 15;

    EngineRecord() { calls.reserve (callCapacity); }

    void add (const EngineCall& call)
    {
        if (calls.size() < callCapacity)
            calls.push_back (call);
    }

    int count (EngineCall::Kind kind) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.kind == kind ? 1 : 0;
        return n;
    }

    int mode = 0;
    std::thread::id madeOn, destroyedOn;
    bool destroyed = false;
    std::vector<EngineCall> calls;
};

/** A fake engine: it needs round(n / stretch) input frames for n output frames, refuses sizes above
    its creation size with -1 (as V3 engines do) and resamples the input linearly to the output. */
class FakeStretchEngine final : public hrbControllableAudio::StretchEngine
{
public:
    FakeStretchEngine (EngineRecord& engineRecord, int creationSize, int fixedAnswer, std::mutex& lifeLock, std::function<void()> processHook)
        : record (engineRecord), blockLimit (creationSize), blockSizeAnswer (fixedAnswer), recordLock (lifeLock), onProcess (std::move (processHook))
    {
    }

    ~FakeStretchEngine() override
    {
        const std::lock_guard<std::mutex> hold (recordLock);
        record.destroyed = true;
        record.destroyedOn = std::this_thread::get_id();
    }

    int setOutputBlockSize (int frames) override
    {
        record.add ({ EngineCall::blockSize, 0.0, 0.0, frames });

        if (blockSizeAnswer != 0)
            return blockSizeAnswer;

        if (frames > blockLimit || frames < 1)
            return -1;

        outFrames = frames;
        return needFor (frames);
    }

    int process (float** in, int inFrames, float** out) override
    {
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < inFrames; ++i)
                peak = std::max (peak, std::abs (in[c][i]));
        record.add ({ EngineCall::process, 0.0, 0.0, inFrames, peak });
        consumed += inFrames;
        if (onProcess)
            onProcess();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < outFrames; ++i)
            {
                const double position = inFrames <= 1 ? 0.0 : static_cast<double> (i) * (inFrames - 1) / std::max (1, outFrames - 1);
                const int index = static_cast<int> (position);
                const double fraction = position - index;
                const float a = inFrames > 0 ? in[c][index] : 0.0f;
                const float b = index + 1 < inFrames ? in[c][index + 1] : a;
                out[c][i] = static_cast<float> (a + fraction * (b - a));
            }

        return DspStatus::ok;
    }

    int setStretchPitch (float newStretch, float* pitch, bool) override
    {
        record.add ({ EngineCall::stretchPitch, newStretch, *pitch });
        stretch = newStretch;
        return DspStatus::ok;
    }

    int setFormantFactor (float factor) override
    {
        record.add ({ EngineCall::formant, factor });
        return DspStatus::ok;
    }

    int reset() override
    {
        record.add ({ EngineCall::reset });
        consumed = 0.0;
        return DspStatus::ok;
    }

    // Every block plays exactly the input it took: nothing is held.
    double getInputPosition() override { return consumed; }

    int getMaxFramesNeeded (float smallestStretch, float) override
    {
        return static_cast<int> (std::ceil (blockLimit / smallestStretch));
    }

    int needFor (int frames) const { return static_cast<int> (std::lround (frames / static_cast<double> (stretch))); }

private:
    EngineRecord& record;
    const int blockLimit;
    const int blockSizeAnswer;
    std::mutex& recordLock;
    const std::function<void()> onProcess;
    double stretch = 1.0;
    double consumed = 0.0;
    int outFrames = 0;
};

/** Makes fake engines and keeps the record of each; answers `status` instead when it is not 0.
    With `blockSizeAnswer` not 0, every engine answers it from setOutputBlockSize. Engines made
    while `onProcess` is set call it after each process call, on the calling thread. */
class FakeStretchEngineFactory final : public hrbControllableAudio::StretchEngineFactory
{
public:
    int makeEngine (int mode, int blockSize, int channels, double sampleRate, std::unique_ptr<hrbControllableAudio::StretchEngine>& out) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++attempts;
        lastBlockSize = blockSize;
        lastChannels = channels;
        lastSampleRate = sampleRate;
        out.reset();

        if (status != DspStatus::ok)
            return status;

        auto record = std::make_shared<EngineRecord>();
        record->mode = mode;
        record->madeOn = std::this_thread::get_id();
        records.push_back (record);
        out = std::make_unique<FakeStretchEngine> (*record, blockSize, blockSizeAnswer, lock, onProcess);
        return DspStatus::ok;
    }

    std::shared_ptr<EngineRecord> latest() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return records.empty() ? nullptr : records.back();
    }

    size_t engineCount() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return records.size();
    }

    std::shared_ptr<EngineRecord> engine (size_t index) const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return records.at (index);
    }

    int status = DspStatus::ok;
    int blockSizeAnswer = 0;
    std::function<void()> onProcess;
    int attempts = 0, lastBlockSize = 0, lastChannels = 0;
    double lastSampleRate = 0.0;

private:
    mutable std::mutex lock;
    std::vector<std::shared_ptr<EngineRecord>> records;
};

/** A stereo source whose sample k of channel c is (k + 1) / 65536 + c / 4, so order, gaps and
    repeats of what is pulled show in the samples. */
class RampSource final : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, valueAt (position + i, c));
        position += info.numSamples;
        pulls.push_back (info.numSamples);
    }

    static float valueAt (juce::int64 index, int channel) { return static_cast<float> (index + 1) / 65536.0f + channel * 0.25f; }

    juce::int64 position = 0;
    std::vector<int> pulls;
};

/** A stereo sine of the given frequency and amplitude at the given rate, phase-continuous. */
class SineSource final : public juce::AudioSource
{
public:
    SineSource (double sineFrequency, double rate, float sineAmplitude = 0.5f)
        : frequency (sineFrequency), sampleRate (rate), amplitude (sineAmplitude)
    {
    }

    void prepareToPlay (int block, double rate) override
    {
        preparedBlock = block;
        preparedRate = rate;
    }

    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const double step = frequency / sampleRate;
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto value = static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * phase));
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->setSample (c, info.startSample + i, value);
            phase += step;
            phase -= std::floor (phase);
        }
    }

    int preparedBlock = 0;
    double preparedRate = 0.0;

private:
    const double frequency, sampleRate;
    const float amplitude;
    double phase = 0.0;
};

/** A chain of a root source and a time-stretch source behind it. */
struct StretchChain
{
    StretchChain (juce::AudioSource& root, hrbControllableAudio::KelvaneAudioSource& stretcher)
        : chain (new hrbControllableAudio::AudioSourceChain())
    {
        chain->setRootAudioSource (root, false);
        chain->appendProvider (stretcher);
    }

    juce::AudioBuffer<float> render (int samples, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, samples));
        return buffer;
    }

    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain;
};

inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline void setParameter (hrbControllableAudio::KelvaneAudioSource& source, const char* name, double value)
{
    source.getParameter (name)->getValue()->setFromDouble (value);
}
} // namespace vendril::test
