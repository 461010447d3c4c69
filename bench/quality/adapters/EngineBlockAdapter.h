#pragma once

#include "bench/quality/StretchAdapter.h"
#include "dsp/stretch/engines/StretchEngineHandle.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vendril::quality
{
/** An engine of either family as the player drives it: blocks of 1024 output frames, each fed
    exactly the input frames the engine asks for (setOutputBlockSize), the last input completed
    with silence, then flush until the output reaches stretch × input. Subclasses name the engine. */
class EngineBlockAdapter : public StretchAdapter
{
public:
    int getStartDelayFrames() const override { return 0; }

    void prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor) override
    {
        if (StretchEngineHandle::make (engine, family, mode, outputBlockFrames, numChannels, static_cast<float> (sampleRate)) != 0)
            throw std::runtime_error (getName() + ": engine refused the format");
        float pitch = static_cast<float> (pitchFactor);
        if (engine.setStretchPitch (static_cast<float> (stretchFactor), &pitch, false) != 0)
            throw std::runtime_error (getName() + ": engine refused the factors");
        stretch = stretchFactor;
        framesFed = framesProduced = framesGiven = 0;
        untrimmedErrorPercent = std::numeric_limits<double>::quiet_NaN();
        pending = PlanarAudio (numChannels, 0);
        block.assign (static_cast<size_t> (numChannels), std::vector<float> (outputBlockFrames));
        blockPointers.clear();
        for (auto& channel : block)
            blockPointers.push_back (channel.data());
        inputPointers.assign (static_cast<size_t> (numChannels), nullptr);
    }

    void process (const float* const* input, int numFrames, PlanarAudio& output) override
    {
        framesFed += numFrames;
        pending.append (input, numFrames);
        runBlocks (output);
    }

    void finish (PlanarAudio& output) override
    {
        const long owed = std::lround (static_cast<double> (framesFed) * stretch);
        // The input left over is shorter than one block's need: complete it with silence.
        for (int tail = 0; tail < maxTailBlocks && framesProduced < owed && pending.getNumFrames() > 0; ++tail)
        {
            pending.appendSilence (outputBlockFrames);
            runBlocks (output);
        }
        // The whole flush, up to its -1, so that an engine delivering more than the duration law
        // shows in the untrimmed length; the output keeps what the law owes.
        for (int flushed = engine.flush (blockPointers.data()), calls = 0; flushed > 0 && calls < maxFlushBlocks;
             flushed = engine.flush (blockPointers.data()), ++calls)
            deliver (flushed, output);
        const double law = static_cast<double> (framesGiven) * stretch;
        untrimmedErrorPercent = (static_cast<double> (framesProduced) - law) / law * 100.0;
        if (framesProduced > owed)
            output.truncate (output.getNumFrames() - static_cast<int> (framesProduced - owed));
    }

    double getUntrimmedErrorPercent() const override { return untrimmedErrorPercent; }

protected:
    /** Drives engines of `family` made for `mode` (a ProEngineMode or a V3EngineType); prepare
        throws, naming the adapter, when the factory refuses the format. */
    EngineBlockAdapter (EngineFamily engineFamily, int engineMode) : family (engineFamily), mode (engineMode) {}

private:
    static constexpr int outputBlockFrames = 1024;
    /** Silent blocks fed at the end and flushed blocks are capped, so a stalled engine cannot hang
        the bench. */
    static constexpr int maxTailBlocks = 64;
    static constexpr int maxFlushBlocks = 4096;

    void runBlocks (PlanarAudio& output)
    {
        int used = 0;
        for (int need = engine.setOutputBlockSize (outputBlockFrames); used + need <= pending.getNumFrames();
             need = engine.setOutputBlockSize (outputBlockFrames))
        {
            for (size_t c = 0; c < inputPointers.size(); ++c)
                inputPointers[c] = pending.channel (static_cast<int> (c)) + used;
            if (engine.process (inputPointers.data(), need, blockPointers.data()) != 0)
                throw std::runtime_error (getName() + ": process gave no block for the frames it asked for");
            used += need;
            framesGiven += need;
            deliver (outputBlockFrames, output);
        }
        pending.dropFront (used);
    }

    void deliver (int frames, PlanarAudio& output)
    {
        output.append (blockPointers.data(), frames);
        framesProduced += frames;
    }

    EngineFamily family;
    int mode;
    StretchEngineHandle engine;
    double stretch = 1.0;
    long framesFed = 0;
    long framesProduced = 0;
    long framesGiven = 0; // input frames the engine took, silence included
    double untrimmedErrorPercent = 0.0;
    PlanarAudio pending;
    std::vector<std::vector<float>> block;
    std::vector<float*> blockPointers;
    std::vector<float*> inputPointers;
};
} // namespace vendril::quality
