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

    EngineFixture()
    {
        RenderCacheSettings cache;
        cache.folder = home.getChildFile ("cache");
        engine = new VendrilEngine (nullptr, cache);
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

        auto* loop = player.getLoop (slot);
        loop->getSampleSource().jobFinished (PreparedSample::createFromForward ("constant", nullptr, std::move (buffer)), 0);
        loop->getControllable()->getParameter ("playing")->getValue()->setFromBool (true);
    }

protected:
    ScopedHome home;
    VendrilEngine::Ptr engine;
};
} // namespace vendril::test
