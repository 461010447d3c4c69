#pragma once

#include "framework/api/ParameterValueList.h"
#include "library/samples/PreparedSample.h"
#include "player/loop/VendrilLoop.h"
#include "tests/player/support/FakeLoopEngine.h"

#include <gtest/gtest.h>

namespace vendril::test
{
/** A loop of a fake engine in slot 7, prepared for blocks of 512 samples. */
struct LoopRig
{
    static constexpr int slot = 7;
    static constexpr int blockSize = 512;

    LoopRig()
    {
        engine.loops.assign (slot + 1, nullptr);
        engine.loops[slot] = loop.get();
        loop->prepareToPlay (blockSize, 44100.0);
    }

    ~LoopRig() { loop->releaseResources(); }

    hrbControllableAPI::Parameter& parameter (const char* name) const
    {
        auto* found = loop->getControllable()->getParameter (name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    double number (const char* name) const { return parameter (name).getValue()->getAsDouble(); }
    juce::String text (const char* name) const { return parameter (name).getValue()->getAsString(); }
    void set (const char* name, double value) const { parameter (name).getValue()->setFromDouble (value); }

    /** Gives the loop a stereo sample of constant value, as a finished preparation would. */
    void loadConstantSample (int length, float value = 1.0f) const
    {
        juce::AudioBuffer<float> buffer (2, length);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, length);

        loop->getSampleSource().jobFinished (PreparedSample::create ("constant", nullptr, std::move (buffer)), 0);
    }

    /** Renders count samples in blocks, the way the master chain drives a loop. */
    void render (int count)
    {
        for (int done = 0; done < count; done += blockSize)
        {
            const int n = juce::jmin (blockSize, count - done);
            loop->forwardTriggerRequest();
            loop->getNextAudioBlock ({ &output, 0, n });
        }
    }

    FakeLoopEngine engine;
    VendrilLoop::Ptr loop { new VendrilLoop (engine, VendrilLoop::engineMemorySize) };
    juce::AudioBuffer<float> output { 2, blockSize };
};

} // namespace vendril::test
