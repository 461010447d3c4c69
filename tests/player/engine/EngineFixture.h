#pragma once

#include "library/samples/PreparedSample.h"
#include "player/engine/VendrilEngine.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

namespace vendril::test
{
/** Counts the synchronous notifications of one parameter while it lives. */
struct NotificationCounter final : hrbControllableAPI::ParameterChangeListener
{
    explicit NotificationCounter (hrbControllableAPI::Parameter& observed) : parameter (&observed) { parameter->addListener (this, true); }
    ~NotificationCounter() override { parameter->removeListener (this, true); }
    void parameterChanged (hrbControllableAPI::ParameterPtr) override { ++count; }

    hrbControllableAPI::ParameterPtr parameter;
    int count = 0;
};

/** An engine over a home folder and a render cache of the test's own, without a library. */
class EngineFixture : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    EngineFixture() : engine (makeEngine ("cache")) {}

    /** Another engine without a library, with its render cache in the folder of that name. */
    VendrilEngine::Ptr makeEngine (const juce::String& cacheFolder) const
    {
        RenderCacheSettings cache;
        cache.folder = home.getChildFile (cacheFolder);
        return new VendrilEngine (nullptr, cache);
    }

    hrbControllableAPI::Parameter& path (const juce::String& name) const
    {
        auto* found = engine->getDispatcher().getParameter (name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    hrbControllableAPI::Parameter& loopParameter (int slot, const char* name) const
    {
        return *engine->getLoop (slot)->getControllable()->getParameter (name);
    }

    /** Gives the loop a stereo sample of constant value, as a finished preparation would, and
        switches it on to play. */
    void playConstantSample (int slot, float value, int length = 44100) const { playConstantSample (*engine, slot, value, length); }

public:
    static void playConstantSample (VendrilEngine& player, int slot, float value, int length)
    {
        juce::AudioBuffer<float> buffer (2, length);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, length);

        playSample (player, slot, "constant", std::move (buffer));
    }

    /** Gives the loop a stereo sample of seeded noise (−0.5 … 0.5), as a finished preparation
        would, and switches it on to play; the same seed gives the same sample. */
    static void playNoiseSample (VendrilEngine& player, int slot, int seed, int length)
    {
        juce::AudioBuffer<float> buffer (2, length);
        juce::Random random (seed);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);

        playSample (player, slot, "noise" + juce::String (seed), std::move (buffer));
    }

    static void playSample (VendrilEngine& player, int slot, const juce::String& name, juce::AudioBuffer<float> buffer)
    {
        auto* loop = player.getLoop (slot);
        loop->getSampleSource().jobFinished (PreparedSample::create (name, nullptr, std::move (buffer)), 0);
        loop->getControllable()->getParameter ("playing")->getValue()->setFromBool (true);
    }

protected:
    ScopedHome home;
    VendrilEngine::Ptr engine;
};
} // namespace vendril::test
